// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The play bar on its own, with no engine behind it: it says what the user asks for,
// shows what it is told, and never moves a handle the user holds. Its position bar
// moves only where playback is said to be: the wheel asks for seeks, and a drag shows
// the held handle's time. And the speed keys' steps, which its menu shows.

#include "controls/chapters.h"
#include "controls/playbar.h"
#include "controls/videospeed.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <memory>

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

// A bar of a ten-second clip, two seconds in, shown and ready to seek.
struct SeekableBar
{
    SeekableBar()
    {
        bar.resize(600, 23);
        bar.show();
        bar.setDuration(10.0);
        bar.setSeekable(true);
        bar.setTimeKnown(true);
        bar.setPosition(2.0, false);
    }

    QSlider* slider() const { return bar.positionBar(); }
    QPoint at(double fraction) const
    {
        return {static_cast<int>(slider()->width() * fraction), slider()->height() / 2};
    }
    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) const
    {
        QMouseEvent event(type, pos, slider()->mapToGlobal(pos), button, held, Qt::NoModifier);
        QApplication::sendEvent(slider(), &event);
    }
    void wheel(int angle, bool inverted) const
    {
        const QPoint pos = at(0.5);
        QWheelEvent event(pos, slider()->mapToGlobal(pos), {}, {0, angle}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, inverted);
        QApplication::sendEvent(slider(), &event);
    }

    PlayBar bar{{1000, 1000, 100}, nullptr};
};

} // namespace

class PlayBarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void asksForWhatTheUserChooses();
    void aHeldHandleStaysWhereTheUserHoldsIt();
    void theWheelAsksForSeeksAndLeavesTheHandle_data();
    void theWheelAsksForSeeksAndLeavesTheHandle();
    void thePositionBarTakesNoKeys();
    void aDragShowsTheHandlesTime();
    void hoveringShowsTheTimeUnderThePointer_data();
    void hoveringShowsTheTimeUnderThePointer();
    void chapterSteps_data();
    void chapterSteps();
    void chaptersAreOfferedAndTheOnePlayingTicked();
    void speedSteps_data();
    void speedSteps();
    void menuTicksTheSpeedPlaying_data();
    void menuTicksTheSpeedPlaying();
    void delaysAndSizeAreAskedForInTheMenu_data();
    void delaysAndSizeAreAskedForInTheMenu();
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
                   {{1, {}, {}, true}},
                   {}});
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

void PlayBarTest::theWheelAsksForSeeksAndLeavesTheHandle_data()
{
    QTest::addColumn<QList<int>>("angles");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QList<double>>("seeks");
    QTest::newRow("a notch up goes on") << QList<int>{120} << false << false << QList<double>{5.0};
    QTest::newRow("a notch down goes back") << QList<int>{-120} << false << false << QList<double>{-5.0};
    QTest::newRow("three notches at once") << QList<int>{360} << false << false << QList<double>{15.0};
    // A fine wheel or a touch pad sends parts of a notch.
    QTest::newRow("halves make a notch")
        << QList<int>{60, 30, 30, 60} << false << false << QList<double>{5.0};
    QTest::newRow("half there and back") << QList<int>{60, -60, -60} << false << false << QList<double>{};
    // Natural scrolling: the content follows the fingers.
    QTest::newRow("inverted") << QList<int>{120} << true << false << QList<double>{-5.0};
    QTest::newRow("under a held handle") << QList<int>{120} << false << true << QList<double>{};
}

void PlayBarTest::theWheelAsksForSeeksAndLeavesTheHandle()
{
    QFETCH(QList<int>, angles);
    QFETCH(bool, inverted);
    QFETCH(bool, held);
    QFETCH(QList<double>, seeks);
    SeekableBar fixture;
    QSignalSpy by(&fixture.bar, &PlayBar::seekByRequested);
    QSignalSpy to(&fixture.bar, &PlayBar::seekRequested);
    fixture.slider()->setSliderDown(held);
    for (int angle : angles) {
        fixture.wheel(angle, inverted);
    }
    QList<double> asked;
    for (const QList<QVariant>& seek : by) {
        asked.append(seek.constFirst().toDouble());
    }
    QCOMPARE(asked, seeks);
    // Only where playback is said to be moves the handle and the time.
    QCOMPARE(fixture.slider()->value(), 2000);
    QCOMPARE(fixture.bar.timeLabel()->text(), QStringLiteral("0:02 / 0:10"));
    fixture.slider()->setSliderDown(false);
    QCOMPARE(to.count(), held ? 1 : 0);
}

void PlayBarTest::thePositionBarTakesNoKeys()
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* bar = new PlayBar({1000, 1000, 100}, &window);
    bar->setGeometry(0, 30, 600, 23);
    bar->setDuration(100.0);
    bar->setSeekable(true);
    bar->setPosition(40.0, false);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSlider* slider = bar->positionBar();
    QCOMPARE(slider->focusPolicy(), Qt::NoFocus);

    edit->setFocus();
    QSignalSpy seek(bar, &PlayBar::seekRequested);
    QTest::mouseClick(slider, Qt::LeftButton, {}, {slider->width() / 2, slider->height() / 2});
    QCOMPARE(seek.count(), 1);
    // A click seeks and leaves the focus where it was, so the window's keys stay the keys.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    const int value = slider->value();
    for (Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_PageUp, Qt::Key_PageDown}) {
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    QTest::qWait(0);
    QCOMPARE(seek.count(), 1);
    QCOMPARE(slider->value(), value);
}

void PlayBarTest::aDragShowsTheHandlesTime()
{
    SeekableBar fixture;
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.bar));
    QSlider* slider = fixture.slider();
    QSignalSpy seek(&fixture.bar, &PlayBar::seekRequested);
    // Pressed at a fifth of the bar: the handle jumps there and is held.
    fixture.send(QEvent::MouseButtonPress, fixture.at(0.2), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(slider->isSliderDown());
    const auto shown = [slider] { return PlayTimeText(slider->sliderPosition() / 1000.0, 10.0); };
    QCOMPARE(fixture.bar.timeLabel()->text(), shown());
    const QString pressedAt = shown();
    for (double fraction : {0.4, 0.6, 0.8}) {
        fixture.send(QEvent::MouseMove, fixture.at(fraction), Qt::NoButton, Qt::LeftButton);
        // The time follows the handle, whatever playback says meanwhile.
        fixture.bar.setPosition(2.5, false);
        QCOMPARE(fixture.bar.timeLabel()->text(), shown());
    }
    QVERIFY(shown() != pressedAt);
    QVERIFY2(slider->sliderPosition() > 6000, qPrintable(shown()));
    QCOMPARE(seek.count(), 0);

    const int dropped = slider->sliderPosition();
    fixture.send(QEvent::MouseButtonRelease, fixture.at(0.8), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(seek.count(), 1);
    QCOMPARE(seek.constFirst().constFirst().toDouble(), dropped / 1000.0);
    // Until playback is said to be there, the dropped handle's time stays.
    QCOMPARE(fixture.bar.timeLabel()->text(), PlayTimeText(dropped / 1000.0, 10.0));
    fixture.bar.setPosition(dropped / 1000.0, false);
    QCOMPARE(slider->value(), dropped);
}

void PlayBarTest::hoveringShowsTheTimeUnderThePointer_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("fraction");
    QTest::newRow("near the start") << 100.0 << 0.1;
    QTest::newRow("the middle") << 100.0 << 0.5;
    QTest::newRow("near the end") << 100.0 << 0.95;
    QTest::newRow("with hours") << 7200.0 << 0.75;
}

void PlayBarTest::hoveringShowsTheTimeUnderThePointer()
{
    QFETCH(double, duration);
    QFETCH(double, fraction);
    SeekableBar fixture;
    fixture.bar.setDuration(duration);
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.bar));
    QSlider* slider = fixture.slider();
    QSignalSpy seek(&fixture.bar, &PlayBar::seekRequested);
    const QPoint point = fixture.at(fraction);

    QTest::mouseMove(slider, point);
    QTRY_VERIFY(QToolTip::isVisible());
    const QString hovered = QToolTip::text();
    // Nothing is asked for by a pointer passing by.
    QCOMPARE(seek.count(), 0);
    QCOMPARE(slider->value(), 2000);

    // What the pointer shows is where a click there goes.
    QTest::mouseClick(slider, Qt::LeftButton, {}, point);
    QCOMPARE(seek.count(), 1);
    const double clicked = seek.constFirst().constFirst().toDouble();
    QVERIFY2(qAbs(clicked - duration * fraction) < duration / 20, qPrintable(QString::number(clicked)));
    QCOMPARE(hovered, PlayTimeText(clicked, duration).section(QStringLiteral(" / "), 0, 0));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(slider, &leave);
    QTRY_VERIFY(!QToolTip::isVisible());
}

namespace {

const QList<MediaChapter> kThreeChapters{
    {0.0, QStringLiteral("Opening")}, {10.0, {}}, {20.0, QStringLiteral("End credits")}};

} // namespace

void PlayBarTest::chapterSteps_data()
{
    QTest::addColumn<QList<MediaChapter>>("chapters");
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("direction");
    // -1: nowhere to go.
    QTest::addColumn<double>("target");
    const QList<MediaChapter> late{{10.0, {}}, {20.0, {}}};
    QTest::newRow("next from the first") << kThreeChapters << 3.0 << 1 << 10.0;
    QTest::newRow("next from just before a start") << kThreeChapters << 9.5 << 1 << 10.0;
    QTest::newRow("next from a start just landed on") << kThreeChapters << 9.99 << 1 << 20.0;
    QTest::newRow("next from the last") << kThreeChapters << 25.0 << 1 << -1.0;
    QTest::newRow("back, well into a chapter") << kThreeChapters << 17.0 << -1 << 10.0;
    QTest::newRow("back, just after its start") << kThreeChapters << 12.0 << -1 << 0.0;
    QTest::newRow("back in the first") << kThreeChapters << 2.0 << -1 << 0.0;
    QTest::newRow("back before the first") << late << 4.0 << -1 << -1.0;
    QTest::newRow("next before the first") << late << 4.0 << 1 << 10.0;
    QTest::newRow("no chapters") << QList<MediaChapter>{} << 4.0 << 1 << -1.0;
}

void PlayBarTest::chapterSteps()
{
    QFETCH(QList<MediaChapter>, chapters);
    QFETCH(double, position);
    QFETCH(int, direction);
    QFETCH(double, target);
    const std::optional<double> step = ChapterStep(chapters, position, direction);
    QCOMPARE(step.value_or(-1.0), target);
}

void PlayBarTest::chaptersAreOfferedAndTheOnePlayingTicked()
{
    PlayBar bar({1000, 1000, 100}, nullptr);
    bar.resize(600, 23);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QVERIFY(!bar.chaptersMenu()->isEnabled());
    bar.setDuration(30.0);
    bar.setTracks({{}, {}, kThreeChapters});
    QVERIFY(bar.chaptersMenu()->isEnabled());
    QCOMPARE(Names(bar.chaptersMenu()),
             (QStringList{QStringLiteral("Opening\t0:00"), QStringLiteral("Chapter 2\t0:10"),
                          QStringLiteral("End credits\t0:20")}));
    const auto ticked = [&bar] {
        QList<int> on;
        const QList<QAction*> actions = bar.chaptersMenu()->actions();
        for (int i = 0; i < actions.size(); ++i) {
            if (actions.at(i)->isChecked()) {
                on.append(i);
            }
        }
        return on;
    };
    QCOMPARE(ticked(), QList<int>{0});
    bar.setPosition(12.0, false);
    QCOMPARE(ticked(), QList<int>{1});
    QSignalSpy chosen(&bar, &PlayBar::chapterChosen);
    bar.chaptersMenu()->actions().at(2)->trigger();
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toDouble(), 20.0);
    // A file without chapters offers none.
    bar.setTracks({});
    QVERIFY(!bar.chaptersMenu()->isEnabled());
    QVERIFY(bar.chaptersMenu()->actions().isEmpty());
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

void PlayBarTest::delaysAndSizeAreAskedForInTheMenu_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("what");
    QTest::addColumn<int>("steps");
    using What = PlayBar::Adjustment;
    QTest::newRow("subtitles earlier") << "Subtitles &earlier\tZ" << int(What::SubtitleDelay) << -1;
    QTest::newRow("subtitles later") << "Subtitles &later\tX" << int(What::SubtitleDelay) << 1;
    QTest::newRow("subtitles on time") << "&Reset the subtitle delay" << int(What::SubtitleDelay) << 0;
    QTest::newRow("sound earlier") << "Sound e&arlier\tCtrl+-" << int(What::AudioDelay) << -1;
    QTest::newRow("sound later") << "Sound la&ter\tCtrl++" << int(What::AudioDelay) << 1;
    QTest::newRow("sound on time") << "Reset the &sound delay" << int(What::AudioDelay) << 0;
    QTest::newRow("subtitles larger") << "Subtitles lar&ger\tShift+G" << int(What::SubtitleSize) << 1;
    QTest::newRow("subtitles smaller") << "Subtitles s&maller\tShift+F" << int(What::SubtitleSize) << -1;
    QTest::newRow("subtitles at their size") << "Reset the subtitle si&ze" << int(What::SubtitleSize) << 0;
}

void PlayBarTest::delaysAndSizeAreAskedForInTheMenu()
{
    QFETCH(QString, entry);
    QFETCH(int, what);
    QFETCH(int, steps);
    PlayBar bar({1000, 1000, 100}, nullptr);
    QMenu* menu = Submenu(bar, QStringLiteral("&Delays and size"));
    QVERIFY(menu != nullptr);
    QAction* action = Choice(menu, entry);
    QVERIFY2(action != nullptr, qPrintable(Names(menu).join(u',')));
    // Only for an open file.
    QVERIFY(!menu->isEnabled());
    bar.setPlayEnabled(true);
    QVERIFY(menu->isEnabled());
    QSignalSpy asked(&bar, &PlayBar::adjustmentRequested);
    action->trigger();
    QCOMPARE(asked.count(), 1);
    QCOMPARE(int(asked.constFirst().at(0).value<PlayBar::Adjustment>()), what);
    QCOMPARE(asked.constFirst().at(1).toInt(), steps);
    bar.setPlayEnabled(false);
    QVERIFY(!menu->isEnabled());
}

QTEST_MAIN(PlayBarTest)
#include "test_playbar.moc"
