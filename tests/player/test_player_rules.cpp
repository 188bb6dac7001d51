// The player window's rules that need no window: the colour cycle and the fit.

#include "player/colourcycle.h"
#include "player/windowfit.h"

#include <QTest>

class PlayerRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colourCycle_data();
    void colourCycle();
    void designColourIsNotInTheCycle();
    void fit_data();
    void fit();
};

void PlayerRulesTest::colourCycle_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("first click: light grey") << 1 << QColor(192, 192, 192);
    QTest::newRow("second: dark red") << 2 << QColor(128, 0, 0);
    QTest::newRow("third: olive") << 3 << QColor(128, 128, 0);
    QTest::newRow("fourth: blue") << 4 << QColor(0, 0, 255);
    QTest::newRow("fifth: black") << 5 << QColor(0, 0, 0);
    QTest::newRow("sixth: yellow") << 6 << QColor(255, 255, 0);
    QTest::newRow("seventh: white") << 7 << QColor(255, 255, 255);
    QTest::newRow("eighth: teal") << 8 << QColor(0, 128, 128);
    QTest::newRow("ninth: round again") << 9 << QColor(192, 192, 192);
    QTest::newRow("many clicks") << 8 * 1000 + 5 << QColor(0, 0, 0);
}

void PlayerRulesTest::colourCycle()
{
    QFETCH(int, clicks);
    QFETCH(QColor, colour);
    QCOMPARE(PanelColour(clicks), colour);
}

void PlayerRulesTest::designColourIsNotInTheCycle()
{
    for (int clicks = 1; clicks <= 16; ++clicks) {
        QVERIFY(PanelColour(clicks) != QColor(128, 128, 128));
    }
}

void PlayerRulesTest::fit_data()
{
    QTest::addColumn<QSize>("video");
    QTest::addColumn<QSize>("window");
    // Designed video window 3255 x 345 twips, button 330: 3755 x 1475 twips.
    QTest::newRow("no file") << QSize(217, 23) << QSize(250, 98);
    // A 320 x 240 clip under a 23 pixel play bar: 5300 x 5075 twips.
    QTest::newRow("320x240 clip") << QSize(320, 263) << QSize(353, 338);
    QTest::newRow("176x144 clip") << QSize(176, 167) << QSize(209, 242);
    QTest::newRow("720p clip") << QSize(1280, 743) << QSize(1313, 818);
}

void PlayerRulesTest::fit()
{
    QFETCH(QSize, video);
    QFETCH(QSize, window);
    QCOMPARE(FittedWindowSize(video, 22), window);
}

QTEST_GUILESS_MAIN(PlayerRulesTest)
#include "test_player_rules.moc"
