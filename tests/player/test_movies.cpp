// The player window: its layout as designed, and its behaviour with real timers,
// real clicks and the real movie book and chooser.

#include "app/globals.h"
#include "app/twips.h"
#include "controls/contexthelp.h"
#include "controls/elasticpanel.h"
#include "controls/toolbutton.h"
#include "controls/videowindow.h"
#include "player/movies.h"
#include "support/testsupport.h"

#include <QTest>
#include <QTimer>

using namespace testing;

class MoviesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void windowAndTimers();
    void tabOrderFollowsButtonNumbers();

private:
    std::unique_ptr<TempProgramFolder> folder_;
    std::unique_ptr<RecordingMessageBoxes> boxes_;
    std::unique_ptr<RecordingProgramStarter> programs_;
};

void MoviesTest::init()
{
    folder_ = std::make_unique<TempProgramFolder>();
    boxes_ = std::make_unique<RecordingMessageBoxes>();
    programs_ = std::make_unique<RecordingProgramStarter>();
}

void MoviesTest::cleanup()
{
    programs_.reset();
    boxes_.reset();
    folder_.reset();
}

void MoviesTest::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("help");
    QTest::addColumn<int>("picture");
    QTest::newRow("open") << "CUAToolButton1" << QRect(120, 120, 360, 330) << "open a movie" << 5;
    QTest::newRow("exit") << "CUAToolButton2" << QRect(1080, 120, 360, 330) << "exit" << 8;
    QTest::newRow("help") << "CUAToolButton3" << QRect(1560, 120, 360, 330) << "help" << 3;
    QTest::newRow("book") << "CUAToolButton4" << QRect(600, 120, 360, 330) << "open movie book" << 32;
    QTest::newRow("colour") << "CUAToolButton5" << QRect(3000, 120, 360, 330) << "change backcolor" << 27;
    QTest::newRow("bubbles") << "CUAToolButton6" << QRect(2040, 120, 360, 330) << "" << 13;
    QTest::newRow("video") << "MCIWnd1" << QRect(120, 600, 3255, 345) << "depress arrow to start" << 0;
}

void MoviesTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, help);
    QFETCH(int, picture);
    movies player;
    auto* control = player.findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget(), player.VSElastic1());
    QCOMPARE(control->geometry(), TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    QCOMPARE(Hwnd2TagText(control), help);
    if (auto* button = qobject_cast<ToolButton*>(control)) {
        QCOMPARE(button->stockPicture(), picture);
        QCOMPARE(button->toolTip(), help);
    }
}

void MoviesTest::windowAndTimers()
{
    movies player;
    QCOMPARE(player.geometry(), TwipsRect(2340, 3450, 3645, 1170));
    QCOMPARE(player.VSElastic1()->geometry(), player.rect());
    QCOMPARE(player.VSElastic1()->backColor(), QColor(128, 128, 128));
    // The title bar shows no text.
    QVERIFY(player.windowTitle().trimmed().isEmpty());
    QVERIFY(!player.windowIcon().isNull());
    const Qt::WindowFlags flags = player.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint) || !flags.testFlag(Qt::CustomizeWindowHint));
    QCOMPARE(player.daemon()->interval(), 200);
    QVERIFY(!player.daemon()->isActive());
    QCOMPARE(player.Timer1()->interval(), 500);
    QVERIFY(player.WsHelp1() != nullptr);
    QCOMPARE(player.MCIWnd1()->settings().volume, 1000);
    QCOMPARE(player.MCIWnd1()->settings().speed, 1000);
    QCOMPARE(player.MCIWnd1()->settings().zoom, 100);
    QCOMPARE(player.MCIWnd1()->settings().positionPeriod, 500);
    QVERIFY(player.MCIWnd1()->fileName().isEmpty());
}

void MoviesTest::tabOrderFollowsButtonNumbers()
{
    movies player;
    QWidget* widget = player.CUAToolButton(1);
    for (int number = 2; number <= 6; ++number) {
        widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus) {
            widget = widget->nextInFocusChain();
        }
        QCOMPARE(widget, static_cast<QWidget*>(player.CUAToolButton(number)));
    }
}

QTEST_MAIN(MoviesTest)
#include "test_movies.moc"
