// The play bar on its own, with no engine behind it: it says what the user asks for,
// shows what it is told, and never moves a handle the user holds.

#include "controls/playbar.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace {

QMenu* Submenu(const PlayBar& bar, const QString& title)
{
    for (QAction* action : bar.menuButton()->menu()->actions()) {
        if (action->menu() != nullptr && action->text() == title) {
            return action->menu();
        }
    }
    return nullptr;
}

QAction* Choice(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

QStringList Names(QMenu* menu)
{
    QStringList names;
    for (const QAction* action : menu->actions()) {
        names.append(action->text());
    }
    return names;
}

} // namespace

class PlayBarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void asksForWhatTheUserChooses();
    void aHeldHandleStaysWhereTheUserHoldsIt();
};

void PlayBarTest::asksForWhatTheUserChooses()
{
    PlayBar bar({1000, 1000, 100}, nullptr);
    bar.resize(600, 23);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy play(&bar, &PlayBar::playRequested);
    QSignalSpy stop(&bar, &PlayBar::stopRequested);
    bar.setPlayEnabled(true);
    QTest::mouseClick(bar.playButton(), Qt::LeftButton);
    bar.setPlaying(true);
    QCOMPARE(bar.playButton()->toolTip(), QStringLiteral("Stop"));
    QTest::mouseClick(bar.playButton(), Qt::LeftButton);
    QCOMPARE(play.count(), 1);
    QCOMPARE(stop.count(), 1);

    struct Pick
    {
        const char* menu;
        const char* choice;
        void (PlayBar::*signal)(int);
        int value;
    };
    bar.setTracks({{{1, {}, QStringLiteral("eng"), true}, {2, QStringLiteral("Commentary"), {}, false}},
                   {{1, {}, {}, true}}});
    QCOMPARE(Names(bar.subtitlesMenu()), (QStringList{QStringLiteral("Off"), QStringLiteral("Track 1")}));
    QCOMPARE(Names(bar.audioTracksMenu()),
             (QStringList{QStringLiteral("eng"), QStringLiteral("Commentary")}));
    for (const Pick& pick : {Pick{"&Volume", "Mute", &PlayBar::volumeChosen, 0},
                             Pick{"&Speed", "Double speed", &PlayBar::speedChosen, 2000},
                             Pick{"&Zoom", "200 %", &PlayBar::zoomChosen, 200},
                             Pick{"S&ubtitles", "Off", &PlayBar::subtitleTrackChosen, 0},
                             Pick{"&Audio track", "Commentary", &PlayBar::audioTrackChosen, 2}}) {
        QSignalSpy chosen(&bar, pick.signal);
        QMenu* menu = Submenu(bar, QString::fromUtf8(pick.menu));
        QVERIFY2(menu != nullptr, pick.menu);
        QAction* action = Choice(menu, QString::fromUtf8(pick.choice));
        QVERIFY2(action != nullptr, pick.choice);
        action->trigger();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.constFirst().constFirst().toInt(), pick.value);
    }
}

void PlayBarTest::aHeldHandleStaysWhereTheUserHoldsIt()
{
    PlayBar bar({1000, 1000, 100}, nullptr);
    bar.resize(600, 23);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy seek(&bar, &PlayBar::seekRequested);
    bar.setDuration(10.0);
    bar.setSeekable(true);
    bar.setTimeKnown(true);
    bar.setPosition(2.0, false);
    QSlider* slider = bar.positionBar();
    QCOMPARE(slider->value(), 2000);
    QVERIFY(bar.timeLabel()->isVisible());
    QCOMPARE(bar.timeLabel()->text(), QStringLiteral("0:02 / 0:10"));

    slider->setSliderDown(true);
    bar.setPosition(5.0, false);
    QCOMPARE(slider->value(), 2000);
    slider->setSliderDown(false);
    QCOMPARE(seek.count(), 1);
    QCOMPARE(seek.constFirst().constFirst().toDouble(), 2.0);
    bar.setPosition(5.0, false);
    QCOMPARE(slider->value(), 5000);

    // At the end the whole length counts as played, whatever the last picture's time.
    bar.setPosition(9.6, true);
    QCOMPARE(bar.timeLabel()->text(), QStringLiteral("0:10 / 0:10"));
    bar.setTimeKnown(false);
    QVERIFY(!bar.timeLabel()->isVisible());
}

QTEST_MAIN(PlayBarTest)

#include "test_playbar.moc"
