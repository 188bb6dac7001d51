// The play bar on its own, with no engine behind it: it says what the user asks for,
// shows what it is told, and never moves a handle the user holds; and the speed keys'
// steps, which its menu shows.

#include "controls/playbar.h"
#include "controls/videospeed.h"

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
    void speedSteps_data();
    void speedSteps();
    void menuTicksTheSpeedPlaying_data();
    void menuTicksTheSpeedPlaying();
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

void PlayBarTest::speedSteps_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("stepped");
    QTest::newRow("a tenth faster") << 1000 << 1 << 1100;
    QTest::newRow("a tenth of that faster") << 1100 << 1 << 1210;
    QTest::newRow("three at once") << 1000 << 3 << 1331;
    QTest::newRow("slower") << 1000 << -1 << 909;
    QTest::newRow("back where it was") << 1210 << -2 << 1000;
    QTest::newRow("no step") << 1210 << 0 << 1210;
    QTest::newRow("held at the fastest") << 3796 << 1 << kFastestSpeed;
    QTest::newRow("many at the fastest") << 1000 << 40 << kFastestSpeed;
    QTest::newRow("held at the slowest") << 270 << -1 << kSlowestSpeed;
    QTest::newRow("from the slowest") << kSlowestSpeed << 1 << 275;
    QTest::newRow("from the fastest") << kFastestSpeed << -1 << 3636;
    // Speeds set by other means than the keys.
    QTest::newRow("from beyond the fastest") << 9000 << -1 << 3636;
    QTest::newRow("from below the slowest") << 100 << 1 << 275;
}

void PlayBarTest::speedSteps()
{
    QFETCH(int, speed);
    QFETCH(int, steps);
    QFETCH(int, stepped);
    QCOMPARE(SteppedSpeed(speed, steps), stepped);
    // Within the bounds, a step back undoes a step forward.
    if (stepped > kSlowestSpeed && stepped < kFastestSpeed && speed >= kSlowestSpeed &&
        speed <= kFastestSpeed) {
        QCOMPARE(SteppedSpeed(stepped, -steps), speed);
    }
}

void PlayBarTest::menuTicksTheSpeedPlaying_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("ticked");
    QTest::newRow("normal") << 1000 << QStringLiteral("Normal speed");
    QTest::newRow("double") << 2000 << QStringLiteral("Double speed");
    QTest::newRow("a step faster") << 1100 << QStringLiteral("1.1 \u00d7 speed");
    QTest::newRow("two steps faster") << 1210 << QStringLiteral("1.21 \u00d7 speed");
    QTest::newRow("to the hundredth") << 1331 << QStringLiteral("1.33 \u00d7 speed");
    QTest::newRow("the slowest") << 250 << QStringLiteral("0.25 \u00d7 speed");
    QTest::newRow("the fastest") << 4000 << QStringLiteral("4 \u00d7 speed");
}

void PlayBarTest::menuTicksTheSpeedPlaying()
{
    QFETCH(int, speed);
    QFETCH(QString, ticked);
    PlayBar bar({1000, 1000, 100}, nullptr);
    QMenu* menu = Submenu(bar, QStringLiteral("&Speed"));
    QVERIFY(menu != nullptr);
    // Through another speed first, so that nothing is left as it was built.
    bar.setSpeed(speed == 1210 ? 500 : 1210);
    bar.setSpeed(speed);
    QStringList shown;
    QStringList checked;
    for (const QAction* action : menu->actions()) {
        if (action->isVisible()) {
            shown.append(action->text());
        }
        if (action->isChecked()) {
            checked.append(action->text());
        }
    }
    QCOMPARE(checked, QStringList{ticked});
    QStringList offered{QStringLiteral("Half speed"), QStringLiteral("Normal speed"),
                        QStringLiteral("Double speed")};
    if (!offered.contains(ticked)) {
        offered.append(ticked);
    }
    QCOMPARE(shown, offered);
    // Chosen again, the speed playing is asked for as it is.
    QSignalSpy chosen(&bar, &PlayBar::speedChosen);
    Choice(menu, ticked)->trigger();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.constFirst().constFirst().toInt(), speed);
}

QTEST_MAIN(PlayBarTest)

#include "test_playbar.moc"
