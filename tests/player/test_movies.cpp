// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The player window: its layout as designed, and its behaviour with real timers,
// real clicks and the real movie book and chooser.

#include "base/globals.h"
#include "base/resumepoints.h"
#include "base/version.h"
#include "book/config.h"
#include "chooser/modlg.h"
#include "controls/contexthelp.h"
#include "controls/elasticpanel.h"
#include "controls/toolbutton.h"
#include "controls/twips.h"
#include "controls/videowindow.h"
#include "player/mediacontrols.h"
#include "player/movies.h"
#include "player/playerkeys.h"
#include "player/windowfit.h"
#include "support/chooseranswer.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fcntl.h>
#include <unistd.h>

using namespace testing;

namespace {

// The order matters: ThreeEntries() writes the entries in it, so row n of the book is
// kClips.at(n), and the tests use the same number for both.
const QStringList kClips{QStringLiteral("clip-320x240.mp4"), QStringLiteral("clip-176x144.mkv"),
                         QStringLiteral("tone.ogg")};

// The book's file as the program reads it: for each entry a line with the title, a line with the
// path as bytes, and an empty line, each ended by CR LF.
QByteArray ThreeEntries()
{
    QByteArray list;
    for (const QString& clip : kClips) {
        list += clip.toUtf8() + "\r\n" + QFile::encodeName(ClipPath(clip)) + "\r\n\r\n";
    }
    return list;
}

} // namespace

// Qt Test calls init() and cleanup() around each run of a test, and so around each row of its
// data. A run therefore starts with a new folder and empty records, and only what it writes itself
// can be found there.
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
    void colourCycleReachesTheBookAtItsNextLoad();
    void bubbleButtonTurnsOnBubbleHelp();
    void helpButtonOpensTheGuide();
    void bookButtonOpensOneBook();
    void playTimerOpensTheEntrySelectedWhenItFires();
    void nextAndPreviousGoThroughTheBook();
    void playTimerWithoutBookOrSelectionDoesNothing();
    void playTimerMakesTheWindowNormal_data();
    void playTimerMakesTheWindowNormal();
    void playTimerBringsThePlayerForward();
    void aPlayerTheBookWouldCoverGoesBelowIt();
    void fitsAndCentresButLeavesMinimisedAlone();
    void fitsAsSoonAsTheClipIsLoaded();
    void openMovieThroughTheChooser();
    void closingSavesBookThenSettings();
    void keysActWhereverTheFocusIs();
    void speedKeysStepWithinBounds();
    void subtitleKeysAndTheMenuAdjustAndSaySo();
    void fullScreenAndBack();
    void fullScreenHidesTheRowWhilePlaying();
    void droppedFileOpens();
    void clipOpensWhereItWasLeft_data();
    void clipOpensWhereItWasLeft();
    void volumeAndMuteKeptAcrossARestart_data();
    void volumeAndMuteKeptAcrossARestart();

private:
    // Picks an entry without playing it; the book's button 1 asks for that.
    void selectEntry(config* book, int row) const;

    // Stands in for the program's folder, with the book, the settings and the resume points in it.
    // The tests write files there before a player starts and read them back after it closes.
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
    // The chooser is shared by the windows and outlives them, so it is removed by hand. The rest
    // goes in the reverse order of init(), the folder last, while nothing uses it any more.
    DestroyChooser();
    programs_.reset();
    boxes_.reset();
    folder_.reset();
}

void MoviesTest::layout_data()
{
    // Places are in twips, 1440 to the inch, and TwipsRect() turns them into pixels. The buttons'
    // numbers do not follow their places: the fourth, for the book, stands second from the left.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("help");
    QTest::addColumn<int>("picture");
    QTest::newRow("open") << "CUAToolButton1" << QRect(120, 120, 360, 330) << "open a movie" << 5;
    QTest::newRow("exit") << "CUAToolButton2" << QRect(1080, 120, 360, 330) << "exit" << 8;
    QTest::newRow("help") << "CUAToolButton3" << QRect(1560, 120, 360, 330) << "help" << 3;
    QTest::newRow("book") << "CUAToolButton4" << QRect(600, 120, 360, 330) << "open movie book" << 32;
    QTest::newRow("colour") << "CUAToolButton5" << QRect(3000, 120, 360, 330) << "change backcolor" << 27;
    // The one control with no help text, and the empty string is checked like the others.
    QTest::newRow("bubbles") << "CUAToolButton6" << QRect(2040, 120, 360, 330) << "" << 13;
    // The picture number is not used for this row, as the video is not a ToolButton.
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
    // The parent is checked first, as the geometry below is relative to it.
    QCOMPARE(control->parentWidget(), player.VSElastic1());
    QCOMPARE(control->geometry(), TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    QCOMPARE(Hwnd2TagText(control), help);
    // Only tool buttons have a stock picture and a tool tip to compare; the video passes with its
    // place and help text.
    if (auto* button = qobject_cast<ToolButton*>(control)) {
        QCOMPARE(static_cast<int>(button->stockPicture()), picture);
        QCOMPARE(button->toolTip(), help);
    }
}

void MoviesTest::windowAndTimers()
{
    // The window is neither loaded nor shown, so these are the values it is built with.
    movies player;
    QCOMPARE(player.geometry(), TwipsRect(2340, 3450, 3645, 1170));
    QCOMPARE(player.VSElastic1()->geometry(), player.rect());
    QCOMPARE(player.VSElastic1()->backColor(), QColor(128, 128, 128));
    // The title bar shows no text.
    QVERIFY(player.windowTitle().trimmed().isEmpty());
    const Qt::WindowFlags flags = player.windowFlags();
    // Either the minimise button is asked for by name, or the flags are not customised at all and
    // the window system gives its usual buttons.
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint) || !flags.testFlag(Qt::CustomizeWindowHint));
    QCOMPARE(player.playTimer()->interval(), 200);
    // Idle until the book asks for an entry to be played. The interval is the wait between that
    // request and the opening.
    QVERIFY(!player.playTimer()->isActive());
    const auto* fit = player.findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(fit != nullptr);
    QCOMPARE(fit->interval(), 500);
    QVERIFY(player.findChild<ContextHelp*>(QStringLiteral("WsHelp1")) != nullptr);
    // Volume and speed count in thousandths, so 1000 is the full volume and the normal speed. The
    // period is in milliseconds.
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
    // Walks the chain from button 1 and expects the next widget that can take the focus to be the
    // next button each time. Widgets that cannot take it are passed over; one that can, standing
    // between two buttons, fails the test.
    for (int number = 2; number <= 6; ++number) {
        widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus) {
            widget = widget->nextInFocusChain();
        }
        // The cast gives both sides the type QWidget*, as QCOMPARE wants two values of one type.
        QCOMPARE(widget, static_cast<QWidget*>(player.CUAToolButton(number)));
    }
}

void MoviesTest::selectEntry(config* book, int row) const
{
    // Makes the row both the current one and the only one selected. Any earlier selection is
    // cleared, so the book has a single entry to play.
    book->List1()->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void MoviesTest::colourCycleReachesTheBookAtItsNextLoad()
{
    movies player;
    // The cycle is eight clicks long: the first gives the light grey and so does the ninth, after
    // the teal of the eighth. The dark grey the window starts with is no part of it in between,
    // being the colour before any click.
    for (int click = 1; click <= 8; ++click) {
        player.CUAToolButton(5)->click();
        if (click == 1) {
            QCOMPARE(player.VSElastic1()->backColor(), QColor(192, 192, 192));
        }
    }
    QCOMPARE(player.VSElastic1()->backColor(), QColor(0, 128, 128));
    player.CUAToolButton(5)->click();
    player.CUAToolButton(4)->click();
    // A QPointer turns null when the window is deleted, which is how the test learns that the
    // closed book is really gone.
    QPointer<config> book = player.movieBook();
    QVERIFY(book != nullptr);
    QCOMPARE(book->VSElastic1()->backColor(), QColor(192, 192, 192));
    // A later change does not reach the open book; its next load takes it.
    player.CUAToolButton(5)->click();
    // The tenth click has turned the player dark red, while the open book still shows the colour
    // of its own loading.
    QCOMPARE(book->VSElastic1()->backColor(), QColor(192, 192, 192));
    book->close();
    // The book is deleted a little after it closes, from the event loop. Opening it sooner could
    // bring back the old window and its old colour.
    QTRY_VERIFY(book == nullptr);
    player.CUAToolButton(4)->click();
    QCOMPARE(player.movieBook()->VSElastic1()->backColor(), QColor(128, 0, 0));
    QCOMPARE(player.VSElastic1()->backColor(), QColor(128, 0, 0));
}

void MoviesTest::bubbleButtonTurnsOnBubbleHelp()
{
    movies player;
    // A delay of 0 means that no bubbles are shown; the button sets one to turn them on.
    QCOMPARE(player.findChild<ContextHelp*>(QStringLiteral("WsHelp1"))->bubbleDelay(), 0);
    player.CUAToolButton(6)->click();
    QCOMPARE(player.findChild<ContextHelp*>(QStringLiteral("WsHelp1"))->bubbleDelay(), 20);
}

void MoviesTest::helpButtonOpensTheGuide()
{
    // Puts a guide where the program looks for it.
    folder_->write(QStringLiteral("movie.html"), "<html></html>");
    movies player;
    player.CUAToolButton(3)->click();
    // The second click must not start another program: there is one entry in the record after
    // both.
    player.CUAToolButton(3)->click();
    QCOMPARE(programs_->started.size(), 1);
    // The file to show is the last word of the command, whatever program is set to open it.
    QVERIFY(programs_->started.at(0).last().endsWith(QStringLiteral("/movie.html")));
}

void MoviesTest::bookButtonOpensOneBook()
{
    movies player;
    player.show();
    QVERIFY(player.movieBook() == nullptr);
    player.CUAToolButton(4)->click();
    config* first = player.movieBook();
    QVERIFY(first != nullptr && first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("Flickbin " FLICKBIN_VERSION " Movie Book"));
    player.CUAToolButton(4)->click();
    QCOMPARE(player.movieBook(), first);
    // That the player still points to the first book does not rule out a second window left open,
    // so all the windows of the program are counted.
    int books = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        books += qobject_cast<config*>(window) != nullptr ? 1 : 0;
    }
    QCOMPARE(books, 1);
}

// Played from the book, N and P go to its next and previous entries, the book's
// selection following and the window staying full screen; past the last there is none.
void MoviesTest::nextAndPreviousGoThroughTheBook()
{
    // Written before the book is opened, as the book reads the file when it loads.
    folder_->write(QStringLiteral("movies.txt"), ThreeEntries());
    RecordingVideoEngines engines;
    // The files load: their neighbours are looked for once they have.
    engines.frame = QSize(320, 240);
    movies player;
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    player.CUAToolButton(4)->click();
    config* book = player.movieBook();
    // The middle entry, which has a neighbour on either side.
    selectEntry(book, 1);
    book->CUAToolButton(1)->click();
    // The book's request goes through the play timer, so the opening comes some 200 ms after the
    // click.
    QTRY_COMPARE(engines.opened.size(), 1);
    // The book was clicked last and may be the active window, and the keys below are meant for the
    // player.
    player.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&player));
    player.setShowingFullScreen(true);
    const auto path = [](int entry) { return QFile::encodeName(ClipPath(kClips.at(entry))); };
    // Waits until the neighbour is known. N pressed sooner would find nowhere to go, and the test
    // would fail for being quick.
    QTRY_COMPARE(player.findChild<MediaControls*>()->hasNeighbour(1), true);
    QTest::keyClick(&player, Qt::Key_N);
    QTRY_COMPARE(engines.opened.size(), 2);
    QCOMPARE(engines.opened.last(), path(2));
    // The book follows the key, so the entry it shows as selected is the one being played.
    QCOMPARE(book->selectedPosition(), 2);
    QVERIFY(player.isShowingFullScreen());
    QTRY_COMPARE(player.findChild<MediaControls*>()->hasNeighbour(1), false);
    QTest::keyClick(&player, Qt::Key_N);
    // Nothing can be waited for when nothing should happen, so a wrong opening is given some time
    // to show itself.
    QTest::qWait(100);
    QCOMPARE(engines.opened.size(), 2);
    QTest::keyClick(&player, Qt::Key_P);
    QTRY_COMPARE(engines.opened.size(), 3);
    QCOMPARE(engines.opened.last(), path(1));
    QCOMPARE(book->selectedPosition(), 1);
    QVERIFY(boxes_->shown.isEmpty());
}

// The request carries no entry: the player asks the book for its selection when the timer fires.
// That is why row 2 is opened here, though row 0 was selected at both clicks.
void MoviesTest::playTimerOpensTheEntrySelectedWhenItFires()
{
    folder_->write(QStringLiteral("movies.txt"), ThreeEntries());
    RecordingVideoEngines engines;
    movies player;
    player.show();
    player.CUAToolButton(4)->click();
    config* book = player.movieBook();
    QCOMPARE(book->List1()->count(), 3);

    selectEntry(book, 0);
    book->CUAToolButton(1)->click();
    QVERIFY(player.playTimer()->isActive());
    // Asked twice before it fires, and the selection moves meanwhile.
    book->CUAToolButton(1)->click();
    selectEntry(book, 2);
    QTRY_VERIFY(!player.playTimer()->isActive());
    QTRY_COMPARE(engines.opened, QList<QByteArray>{QFile::encodeName(ClipPath(kClips.at(2)))});
    QCOMPARE(player.MCIWnd1()->fileName(), QFile::encodeName(ClipPath(kClips.at(2))));
    // Longer than the timer's 200 ms, so a second firing would have come by now and added an
    // opening.
    QTest::qWait(300);
    QCOMPARE(engines.opened.size(), 1);
}

// Two ways for the selection to be gone when the timer fires: cleared in a book still open, and
// lost with the book itself. In both the timer must run out quietly, opening nothing.
void MoviesTest::playTimerWithoutBookOrSelectionDoesNothing()
{
    folder_->write(QStringLiteral("movies.txt"), ThreeEntries());
    RecordingVideoEngines engines;
    movies player;
    player.show();
    player.CUAToolButton(4)->click();
    QPointer<config> book = player.movieBook();

    selectEntry(book, 1);
    book->CUAToolButton(1)->click();
    book->List1()->clearSelection();
    QTRY_VERIFY(!player.playTimer()->isActive());

    selectEntry(book, 1);
    book->CUAToolButton(1)->click();
    // The book goes while the request is pending, so the player must not reach for it without
    // asking whether it is still there.
    book->close();
    QTRY_VERIFY(book == nullptr);
    QTRY_VERIFY(!player.playTimer()->isActive());
    // A clip is opened once the file system has said it is there: given the time to.
    QTest::qWait(100);
    QVERIFY(engines.opened.isEmpty());
    QVERIFY(player.MCIWnd1()->fileName().isEmpty());
}

void MoviesTest::playTimerMakesTheWindowNormal_data()
{
    // Three states that a window has to leave before the clip can be shown in a window of its
    // usual size.
    QTest::addColumn<QString>("state");
    QTest::newRow("minimised") << "minimised";
    QTest::newRow("maximised") << "maximised";
    QTest::newRow("full screen") << "full screen";
}

void MoviesTest::playTimerMakesTheWindowNormal()
{
    QFETCH(QString, state);
    folder_->write(QStringLiteral("movies.txt"), ThreeEntries());
    RecordingVideoEngines engines;
    movies player;
    player.show();
    player.CUAToolButton(4)->click();
    // Selected while the player is still normal; the state changes afterwards, so only the play
    // request can undo it.
    selectEntry(player.movieBook(), 1);
    if (state == QStringLiteral("minimised")) {
        player.showMinimized();
        QTRY_VERIFY(player.isMinimized());
    } else if (state == QStringLiteral("maximised")) {
        player.showMaximized();
        QTRY_VERIFY(player.isMaximized());
    } else {
        // Full screen is asked for through the player's own method and not showFullScreen(), as
        // the player keeps account of it beyond the window's state.
        player.setShowingFullScreen(true);
        QTRY_VERIFY(player.isFullScreen());
    }
    player.movieBook()->CUAToolButton(1)->click();
    QTRY_VERIFY(!player.playTimer()->isActive());
    // Whether the window is active is up to the window system and is left out of the comparison;
    // the minimised, maximised and full screen bits must all be clear.
    QTRY_COMPARE(player.windowState() & ~Qt::WindowActive, Qt::WindowNoState);
    QVERIFY(!player.isShowingFullScreen());
    QTRY_COMPARE(engines.opened, QList<QByteArray>{QFile::encodeName(ClipPath(kClips.at(1)))});
}

void MoviesTest::playTimerBringsThePlayerForward()
{
    folder_->write(QStringLiteral("movies.txt"), ThreeEntries());
    RecordingVideoEngines engines;
    // The size of picture the recording engines give for a clip, so the file counts as loaded.
    engines.frame = QSize(320, 240);
    movies player;
    player.show();
    player.CUAToolButton(4)->click();
    config* book = player.movieBook();
    // The book has to be in front first, or finding the player active later would show nothing.
    QTRY_VERIFY(book->isActiveWindow());
    selectEntry(book, 0);
    book->CUAToolButton(1)->click();
    QTRY_VERIFY(player.isActiveWindow());
    // A clip has a frame size once it is loaded; a Space sent earlier might find nothing to play.
    QTRY_VERIFY(!player.MCIWnd1()->frameSize().isEmpty());
    // The film's keys act on it without a click on the player.
    QWidget* focus = QApplication::focusWidget();
    // The focus must be inside the player as well, since an active window without it would not
    // receive the key.
    QVERIFY(focus != nullptr && focus->window() == &player);
    QTest::keyClick(focus, Qt::Key_Space);
    QVERIFY(player.MCIWnd1()->isPlaying());
}

void MoviesTest::aPlayerTheBookWouldCoverGoesBelowIt()
{
    folder_->write(QStringLiteral("movies.txt"), ThreeEntries());
    RecordingVideoEngines engines;
    ScriptedInstanceGuard alone(true);
    movies player;
    QVERIFY(player.load());
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    player.CUAToolButton(4)->click();
    QPointer<config> book = player.movieBook();
    const QRect bookFrame = book->frameGeometry();
    const QRect screen = player.screen()->availableGeometry();
    // The rest of the test counts on this: with the book at the top of the screen, the free room
    // lies below it.
    QCOMPARE(bookFrame.top(), screen.top());
    // Compares the middles of the window and of the usable screen. One pixel either way is
    // allowed, as odd sizes have no exact middle.
    const auto centred = [&] {
        const QPoint offset = player.frameGeometry().center() - screen.center();
        return qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1;
    };
    // Opens a clip with a picture of the given height and waits until the video reports it. The
    // height also picks the file, clip 0 for an even one and clip 1 for an odd one, so fitsBelow
    // and fitsBelow + 1 open different files.
    const auto play = [&](int height) {
        engines.frame = QSize(320, height);
        player.MCIWnd1()->setFileName(QFile::encodeName(ClipPath(kClips.at(height % 2))));
        return QTest::qWaitFor([&] { return player.MCIWnd1()->frameSize().height() == height; });
    };
    // Centred, a window some 100 higher than its picture would reach up under the book;
    // the room below the book holds it whole.
    const int fitsBelow = screen.height() - bookFrame.height() - 140;
    QVERIFY(play(fitsBelow));
    QTRY_VERIFY_WITH_TIMEOUT(!player.frameGeometry().intersects(book->frameGeometry()), 1000);
    QVERIFY(screen.contains(player.frameGeometry()));
    // Only the height on the screen gives way to the book; from left to right the window stays in
    // the middle.
    QVERIFY(qAbs(player.frameGeometry().center().x() - screen.center().x()) <= 1);
    // The last row of a QRect is its top plus its height less one. So this difference is the exact
    // number of free rows, and the first of them is the book's bottom plus one. With the book on
    // rows 0 to 299 of 1000, 700 are free, and a window of 660 goes to 300 + 20 = 320.
    const int below = screen.bottom() - bookFrame.bottom();
    const int top = bookFrame.bottom() + 1 + (below - player.frameGeometry().height()) / 2;
    QVERIFY2(qAbs(player.frameGeometry().top() - top) <= 1,
             qPrintable(QStringLiteral("at %1, not %2").arg(player.frameGeometry().top()).arg(top)));
    QCOMPARE(book->frameGeometry(), bookFrame);

    // Too high for the room below: centred as ever, and the book stays where it is.
    QVERIFY(play(screen.height() - bookFrame.height() - 60));
    QTRY_VERIFY_WITH_TIMEOUT(centred(), 1000);
    QVERIFY(player.frameGeometry().intersects(book->frameGeometry()));
    QCOMPARE(book->frameGeometry(), bookFrame);

    // Without the book, centred.
    QVERIFY(play(fitsBelow + 1));
    QTRY_VERIFY_WITH_TIMEOUT(!player.frameGeometry().intersects(book->frameGeometry()), 1000);
    book->close();
    QTRY_VERIFY(book == nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(centred(), 1000);
}

void MoviesTest::fitsAsSoonAsTheClipIsLoaded()
{
    RecordingVideoEngines engines;
    engines.frame = QSize(320, 240);
    ScriptedInstanceGuard alone(true);
    movies player;
    QVERIFY(player.load());
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    // Without the timer's ticks, the window is fitted when the clip's size is known.
    auto* fit = player.findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(fit != nullptr);
    // With the timer stopped, a change of size can only come from the loading itself.
    fit->stop();
    const QSize before = player.size();
    QSize atLoad;
    // Slots run in the order they were connected. This one comes last, so it sees the size that
    // the handlers connected before it have left.
    connect(player.MCIWnd1(), &VideoWindow::fileLoaded, &player, [&] { atLoad = player.size(); });
    player.MCIWnd1()->setFileName(QFile::encodeName(ClipPath(kClips.at(0))));
    // A QSize starts out invalid, so this waits for the signal and not for some particular size.
    QTRY_VERIFY(atLoad.isValid());
    QVERIFY(atLoad != before);
    QCOMPARE(atLoad, FittedWindowSize(player.MCIWnd1()->size(), 22));
    QCOMPARE(fit->interval(), 500);
}

void MoviesTest::fitsAndCentresButLeavesMinimisedAlone()
{
    RecordingVideoEngines engines;
    engines.frame = QSize(320, 240);
    ScriptedInstanceGuard alone(true);
    movies player;
    QVERIFY(player.load());
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    player.MCIWnd1()->setFileName(QFile::encodeName(ClipPath(kClips.at(0))));
    // The play bar adds 23 pixels to the picture's 240. The same sum gives the 167 for a picture
    // of 144 further down.
    QTRY_COMPARE(player.MCIWnd1()->size(), QSize(320, 263));
    const QSize fitted = FittedWindowSize(player.MCIWnd1()->size(), 22);
    QTRY_COMPARE_WITH_TIMEOUT(player.size(), fitted, 1000);
    const QRect screen = player.screen()->geometry();
    const auto centred = [&] {
        // Half a pixel either way, as odd sizes round.
        const QPoint offset = player.frameGeometry().center() - screen.center();
        return qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(centred(), 1000);

    // Moved away by hand, the window must come back at a later tick without any new clip.
    player.move(0, 0);
    QVERIFY(!centred());
    QTRY_VERIFY_WITH_TIMEOUT(centred(), 1000);

    player.showMinimized();
    QTRY_VERIFY(player.isMinimized());
    engines.frame = QSize(176, 144);
    player.MCIWnd1()->setFileName(QFile::encodeName(ClipPath(kClips.at(1))));
    // Longer than one interval of 500 ms, so at least one tick passes while the window is
    // minimised and must leave its size alone.
    QTest::qWait(700);
    QCOMPARE(player.size(), fitted);
    player.showNormal();
    // A clip narrower than the tool row gets a video window as wide as the row needs.
    const int narrowest = NarrowestVideoWindow(player.CUAToolButton(5)->geometry().right() + 1);
    // Makes sure that the row, and not the clip, is what sets the width here; otherwise the
    // comparison below would show nothing new.
    QVERIFY(narrowest > 176);
    QTRY_COMPARE_WITH_TIMEOUT(player.size(), FittedWindowSize(QSize(narrowest, 167), 22), 1000);
}

void MoviesTest::openMovieThroughTheChooser()
{
    RecordingVideoEngines engines;
    movies player;
    player.show();
    const QString clipsFolder = ClipPath(QString());
    // The chooser starts from the current folder, so it is set to the one with the clips.
    QDir::setCurrent(clipsFolder);

    // The answer is arranged before the click, as the click returns only when the chooser is done
    // with.
    AnswerChooser(ClipPath(kClips.at(1)));
    player.CUAToolButton(1)->click();
    QCOMPARE(gChooserPattern, QStringLiteral("*.*"));
    QVERIFY(!gChooserCancelled);
    QCOMPARE(player.MCIWnd1()->fileName(), QFile::encodeName(ClipPath(kClips.at(1))));

    // Cancel leaves the current video in place.
    AnswerChooser(QString());
    player.CUAToolButton(1)->click();
    QVERIFY(gChooserCancelled);
    QCOMPARE(player.MCIWnd1()->fileName(), QFile::encodeName(ClipPath(kClips.at(1))));
    // One opening in all: after Cancel the clip is neither changed nor opened a second time.
    QCOMPARE(engines.opened.size(), 1);
}

void MoviesTest::closingSavesBookThenSettings()
{
    ScriptedInstanceGuard alone(true);
    // Two lines already in the settings, to see that saving keeps them at the top of the file.
    folder_->write(QStringLiteral("flickbin.fil"), ".main\r\nkept\r\n");
    movies player;
    QVERIFY(player.load());
    player.show();
    player.CUAToolButton(4)->click();
    QPointer<config> book = player.movieBook();
    QDir::setCurrent(ClipPath(QString()));
    // Arranged beforehand, as button 7 of the book asks the chooser for the file to add, under the
    // title typed in Text1.
    AnswerChooser(ClipPath(kClips.at(0)));
    book->Text1()->setText(QStringLiteral("Added"));
    book->CUAToolButton(7)->click();
    QCOMPARE(book->List1()->count(), 1);

    player.CUAToolButton(2)->click();
    // The player's exit button closes the book too, and the book's new entry must be in its file
    // by then.
    QTRY_VERIFY(book == nullptr);
    QCOMPARE(folder_->read(QStringLiteral("movies.txt")),
             "Added\r\n" + QFile::encodeName(ClipPath(kClips.at(0))) + "\r\n\r\n");
    const QByteArray settings = folder_->read(QStringLiteral("flickbin.fil"));
    QVERIFY(settings.startsWith(".main\r\nkept\r\n"));
    // The file has 32 lines in all. The tests of resuming and of the volume count them as well,
    // since what those keep must not add to the settings.
    QCOMPARE(settings.count("\r\n"), 32);
    QVERIFY(!player.isVisible());
}

namespace {

// A started player window, active, with a clip open as a 320x240 picture of 10 s.
struct OpenPlayer
{
    // Set before any file is opened, so that the clip loads with a known picture size.
    OpenPlayer() { engines.frame = QSize(320, 240); }
    // Gives false as soon as a step fails: the window does not load, does not become active, or
    // the clip has no frame size after 5 s. The caller checks it with QVERIFY, as the macro cannot
    // stop a test from in here.
    bool open()
    {
        if (!player.load()) {
            return false;
        }
        player.show();
        player.activateWindow();
        if (!QTest::qWaitForWindowActive(&player)) {
            return false;
        }
        player.MCIWnd1()->setFileName(QFile::encodeName(ClipPath(kClips.at(0))));
        return QTest::qWaitFor([this] { return !player.MCIWnd1()->frameSize().isEmpty(); }, 5000);
    }
    // A key typed where the focus is, as the window system delivers it.
    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sending the key to the focus widget and not straight to the player is the point: a
        // button or slider then has its chance to take it. With no focus anywhere the player gets
        // it.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : &player, static_cast<Qt::Key>(key), modifiers);
    }

    // The order of these three is needed: the engines and the guard are in place before the player
    // is built, and are still there while it is destroyed.
    RecordingVideoEngines engines;
    ScriptedInstanceGuard alone{true};
    movies player;
};

} // namespace

void MoviesTest::keysActWhereverTheFocusIs()
{
    OpenPlayer open;
    QVERIFY(open.open());
    VideoWindow* video = open.player.MCIWnd1();
    // Whichever control has the focus: the open button (Space once pressed it and
    // asked for a file), the exit button, the position bar.
    for (QWidget* focus :
         {static_cast<QWidget*>(open.player.CUAToolButton(1)),
          static_cast<QWidget*>(open.player.CUAToolButton(2)), static_cast<QWidget*>(video->positionBar())}) {
        // Named in the failure messages, as the same checks run for three controls.
        const QString name = focus->objectName();
        focus->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        open.type(Qt::Key_Space);
        QVERIFY2(video->isPlaying(), qPrintable(name));
        // Space on the open button would bring up the chooser, a modal window. There must be none.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        open.type(Qt::Key_Space);
        QVERIFY2(!video->isPlaying(), qPrintable(name));

        // Each round starts from 0 and ends at 0, paused and at full volume, so the next control
        // meets the same state.
        video->seekTo(0.0);
        open.type(Qt::Key_Right);
        QCOMPARE(video->position(), 5.0);
        // Two steps of 5 s back from 5 s: the second has nowhere to go and is held at 0, not
        // turned into -5.
        open.type(Qt::Key_Left);
        open.type(Qt::Key_Left);
        QCOMPARE(video->position(), 0.0);
        open.type(Qt::Key_Right, Qt::ShiftModifier); // a minute on, held to the clip's end
        QCOMPARE(video->position(), 10.0);
        open.type(Qt::Key_Home);
        QCOMPARE(video->position(), 0.0);
        QCOMPARE(video->positionBar()->value(), 0);

        // Down takes 100 off the full 1000. Muted, the volume reads 0, and the second M brings
        // back 900, not 1000.
        open.type(Qt::Key_Down);
        QCOMPARE(video->settings().volume, 900);
        open.type(Qt::Key_M);
        QCOMPARE(video->settings().volume, 0);
        open.type(Qt::Key_M);
        QCOMPARE(video->settings().volume, 900);
        // The first step reaches 1000 and the second must stay there.
        open.type(Qt::Key_Up);
        open.type(Qt::Key_Up);
        QCOMPARE(video->settings().volume, 1000);
        // With the exit button focused, a key taken by it would have closed the window.
        QVERIFY(open.player.isVisible());
    }
    QVERIFY(boxes_->shown.isEmpty());
}

void MoviesTest::speedKeysStepWithinBounds()
{
    OpenPlayer open;
    QVERIFY(open.open());
    VideoWindow* video = open.player.MCIWnd1();
    // The text of the choice ticked in the menu's Speed submenu, or an empty string if there is
    // none. Hidden choices are passed over, so a tick the viewer cannot see does not count.
    const auto ticked = [video] {
        for (QAction* action : video->menuButton()->menu()->actions()) {
            if (action->menu() != nullptr && action->text() == QStringLiteral("&Speed")) {
                for (const QAction* choice : action->menu()->actions()) {
                    if (choice->isChecked() && choice->isVisible()) {
                        return choice->text();
                    }
                }
            }
        }
        return QString();
    };
    QSignalSpy told(video, &VideoWindow::speedChanged);
    open.type(Qt::Key_BracketRight);
    // Each step is a tenth of the speed at the time, not of the normal one: 1000, 1100, then 1210.
    // A step down divides by the same 1.1 and comes back to 1100.
    QCOMPARE(video->settings().speed, 1100);
    open.type(Qt::Key_BracketRight);
    QCOMPARE(video->settings().speed, 1210);
    // A speed that is none of the menu's fixed choices still gets an entry of its own to carry the
    // tick.
    QCOMPARE(ticked(), QStringLiteral("1.21 \u00d7 speed"));
    open.type(Qt::Key_BracketLeft);
    QCOMPARE(video->settings().speed, 1100);
    open.type(Qt::Key_Backspace);
    QCOMPARE(video->settings().speed, 1000);
    QCOMPARE(ticked(), QStringLiteral("Normal speed"));
    // Two steps up, one down and the return to normal: each change is told once.
    QCOMPARE(told.count(), 4);
    // Twenty steps down from 1000 would end near 149, below the least speed of 250, where it must
    // be held.
    for (int i = 0; i < 20; ++i) {
        open.type(Qt::Key_BracketLeft);
    }
    QCOMPARE(video->settings().speed, 250);
    QCOMPARE(ticked(), QStringLiteral("0.25 \u00d7 speed"));
    // Forty steps up from 250 would go beyond 11000, and are held at 4000. For the media controls
    // that is a rate of 4.0, the fastest they allow themselves.
    for (int i = 0; i < 40; ++i) {
        open.type(Qt::Key_BracketRight);
    }
    QCOMPARE(video->settings().speed, 4000);
    QCOMPARE(open.player.findChild<MediaControls*>()->player().rate(), 4.0);
    // Chosen in the menu, the speed is one of its own again.
    video->setSpeed(500);
    QCOMPARE(ticked(), QStringLiteral("Half speed"));
    open.type(Qt::Key_Backspace);
    QCOMPARE(video->settings().speed, 1000);
}

void MoviesTest::subtitleKeysAndTheMenuAdjustAndSaySo()
{
    OpenPlayer open;
    QVERIFY(open.open());
    VideoWindow* video = open.player.MCIWnd1();
    open.type(Qt::Key_G, Qt::ShiftModifier);
    open.type(Qt::Key_G, Qt::ShiftModifier);
    // Sizes are in percent and a step is 10: from 100 to 120 with two, and back to 110 with one.
    QCOMPARE(video->subtitleSize(), 120);
    open.type(Qt::Key_F, Qt::ShiftModifier);
    QCOMPARE(video->subtitleSize(), 110);
    // Shifted, F is the subtitles' and never the full screen's.
    QVERIFY(!open.player.isFullScreen());
    // A step of delay is a tenth of a second. Two for the subtitles and one for the sound give
    // different values, so a mix-up of the two would show.
    open.type(Qt::Key_Z);
    open.type(Qt::Key_Z);
    open.type(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(video->subtitleDelay(), -0.2);
    QCOMPARE(video->audioDelay(), -0.1);
    // The menu's Resets put back one each.
    QMenu* menu = video->playBar()->delaysMenu();
    QVERIFY(menu->isEnabled());
    // Finds an entry by the beginning of its text, so whatever follows, such as a key shown beside
    // it, does not matter. The cast at the end gives both returns the one type that a lambda
    // needs.
    const auto entry = [menu](const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith(text)) {
                return action;
            }
        }
        return static_cast<QAction*>(nullptr);
    };
    entry(QStringLiteral("&Reset the subtitle delay"))->trigger();
    QCOMPARE(video->subtitleDelay(), 0.0);
    // The sound keeps its delay: each reset puts back its own value only.
    QCOMPARE(video->audioDelay(), -0.1);
    entry(QStringLiteral("Subtitles lar&ger"))->trigger();
    // From the 110 the keys left, as the menu and the keys work on the same value.
    QCOMPARE(video->subtitleSize(), 120);
    entry(QStringLiteral("Reset the subtitle si&ze"))->trigger();
    QCOMPARE(video->subtitleSize(), 100);
    entry(QStringLiteral("Reset the &sound delay"))->trigger();
    QCOMPARE(video->audioDelay(), 0.0);
    // Thirty steps from 100 would come to 400, so the limit is met on the way and must hold.
    for (int i = 0; i < 30; ++i) {
        open.type(Qt::Key_G, Qt::ShiftModifier);
    }
    QCOMPARE(video->subtitleSize(), VideoWindow::kLargestSubtitles);
    QCOMPARE(SubtitleSizeNote(110), QStringLiteral("Subtitle size 110 %"));
    QVERIFY(boxes_->shown.isEmpty());
}

void MoviesTest::fullScreenAndBack()
{
    OpenPlayer open;
    QVERIFY(open.open());
    movies& player = open.player;
    VideoWindow* video = player.MCIWnd1();
    const QSize fitted = FittedWindowSize(video->size(), 22);
    // The window has to be at rest before its place is noted, as leaving full screen is later
    // compared with it to the pixel.
    QTRY_COMPARE_WITH_TIMEOUT(player.size(), fitted, 2000);
    const QRect before = player.geometry();
    const QSize screen = player.screen()->geometry().size();

    // F is typed with a button focused, so that it works from the tool row and not just from the
    // picture.
    player.CUAToolButton(4)->setFocus();
    open.type(Qt::Key_F);
    QVERIFY(player.isShowingFullScreen());
    QTRY_COMPARE(player.size(), screen);
    // The picture fills the screen at its aspect; the fit-and-centre timer leaves it.
    QCOMPARE(video->geometry(), QRect(QPoint(0, 0), screen));
    QCOMPARE(video->positionBar()->isVisible(), true);
    // At least two ticks of the 500 ms timer pass, and neither may shrink or move the window.
    QTest::qWait(1200);
    QCOMPARE(player.size(), screen);
    const QImage shown = video->grab().toImage();
    QCOMPARE(shown.size(), screen);

    open.type(Qt::Key_Escape);
    QVERIFY(!player.isShowingFullScreen());
    QTRY_COMPARE(player.geometry(), before);
    // The video is back at its place under the tool row, with the window's width less 500 twips
    // for its margins.
    QCOMPARE(video->geometry(), QRect(Twips(120), Twips(600), fitted.width() - Twips(500), video->height()));
    QCOMPARE(video->size(), QSize(320, 263));
    // The timer goes on: a window moved away comes back to the middle.
    player.move(0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(player.geometry(), before, 2000);

    // A double-click on the picture goes to full screen and back; F leaves it too.
    QWidget* picture = video->findChild<QWidget*>(QStringLiteral("surface"));
    QVERIFY(picture != nullptr && picture->isVisible());
    // Sent to the picture's own widget and not to the window, as a real double-click would arrive
    // there.
    QTest::mouseDClick(picture, Qt::LeftButton, {}, picture->rect().center());
    QVERIFY(player.isShowingFullScreen());
    open.type(Qt::Key_F);
    QVERIFY(!player.isShowingFullScreen());
    QTRY_COMPARE(player.geometry(), before);
    // A double-click on the play bar is the bar's.
    QTest::mouseDClick(video->playButton(), Qt::LeftButton, {}, video->playButton()->rect().center());
    QVERIFY(!player.isShowingFullScreen());
}

void MoviesTest::fullScreenHidesTheRowWhilePlaying()
{
    OpenPlayer open;
    QVERIFY(open.open());
    movies& player = open.player;
    VideoWindow* video = player.MCIWnd1();
    // The tool row and the play bar show, or both are hidden.
    const auto chromeShown = [&player, video] {
        return !player.CUAToolButton(1)->isHidden() && video->isChromeVisible();
    };
    player.setShowingFullScreen(true);
    QVERIFY(chromeShown());
    // Paused, the row and the play bar stay however long the pointer rests.
    QTest::qWait(2500);
    QVERIFY(chromeShown());
    QVERIFY(player.CUAToolButton(1)->isVisible());
    // The resting pointer does go, even while paused. Only the row and the bar wait for the clip
    // to play.
    QCOMPARE(player.cursor().shape(), Qt::BlankCursor);

    video->play();
    QTRY_VERIFY_WITH_TIMEOUT(!chromeShown(), 5000);
    QVERIFY(!player.CUAToolButton(1)->isVisible());
    QVERIFY(!video->positionBar()->isVisible());
    QVERIFY(!video->isChromeVisible());

    // The pointer moves: everything comes back, the pointer too.
    QTest::mouseMove(player.windowHandle(), QPoint(200, 200));
    QTRY_VERIFY(chromeShown());
    QVERIFY(player.CUAToolButton(1)->isVisible());
    QVERIFY(video->positionBar()->isVisible());
    QVERIFY(player.cursor().shape() != Qt::BlankCursor);
    // The movement only puts the hiding off: with the pointer at rest again, everything goes once
    // more.
    QTRY_VERIFY_WITH_TIMEOUT(!chromeShown(), 5000);

    // Pausing brings them back; leaving full screen shows them for good.
    video->pause();
    QVERIFY(chromeShown());
    video->play();
    // Waits for the row to be gone, so that leaving full screen has something to bring back.
    QTRY_VERIFY_WITH_TIMEOUT(!chromeShown(), 5000);
    player.setShowingFullScreen(false);
    QVERIFY(chromeShown());
    QVERIFY(video->positionBar()->isVisible());
    // The same time that hides things in full screen passes in the window, where nothing may go.
    QTest::qWait(2500);
    QVERIFY(chromeShown());
    QVERIFY(player.cursor().shape() != Qt::BlankCursor);
}

void MoviesTest::droppedFileOpens()
{
    RecordingVideoEngines engines;
    ScriptedInstanceGuard alone(true);
    movies player;
    QVERIFY(player.load());
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    // A name that is not UTF-8 arrives as its bytes, as the file manager names it.
    const QByteArray name = QFile::encodeName(folder_->path()) + "/caf\xe9 clip.mkv";
    // Made with the system's own call, as the byte E9 alone is not UTF-8 and would not survive as
    // a QString.
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "x", 1), 1);
    ::close(fd);
    // Plays a whole drag: the window is asked first, by the enter event, and the drop is sent only
    // if it accepts, as a real drag would do. Gives whether the drop was taken.
    const auto drop = [&](const QByteArray& uris) {
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), uris);
        const QPoint at = player.MCIWnd1()->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&player, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&player, &dropped);
        return dropped.isAccepted();
    };
    // An address on the web is no file of this machine, so the drag is turned away at the enter
    // event.
    QVERIFY(!drop("https://example.org/clip.mkv\r\n"));
    QVERIFY(engines.opened.isEmpty());
    // Slashes are left unescaped, while the space becomes %20 and the odd byte %E9. Of the two
    // files dropped only the first is opened.
    QVERIFY(drop("file://" + name.toPercentEncoding("/") + "\r\nfile:///other.mkv\r\n"));
    QTRY_COMPARE(engines.opened, QList<QByteArray>{name});
    QCOMPARE(player.MCIWnd1()->fileName(), name);
    QVERIFY(boxes_->shown.isEmpty());
    // The temporary folder cannot name it to remove it.
    ::unlink(name.constData());
}

namespace {

// A 30 s clip with a key frame every second, made once for the tests that need its length.
QByteArray LongClip(QString* error)
{
    // Static, so the folder lasts as long as the program and the later rows find the clip already
    // made.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("thirty seconds.mkv"));
    // At 10 frames a second, a key frame every 10 frames is one every second, so a seek to a whole
    // second has one to land on. If the clip cannot be made, the empty name sends the caller to
    // skip the test, with the error as its reason.
    if (!QFile::exists(path) && !RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=160x120:r=10", "-t", "30", "-g",
                                            "10", "-pix_fmt", "yuv420p", path},
                                           error)) {
        return {};
    }
    return QFile::encodeName(path);
}

// A player started on the test's folder, as the program starts.
struct StartedPlayer
{
    // Gives false if the window does not load or is not shown in time.
    bool start()
    {
        if (!player.load()) {
            return false;
        }
        player.show();
        return QTest::qWaitForWindowExposed(&player);
    }
    // Goes through the player's own openFile() and not the video's setFileName(), as places and
    // delays are kept for clips by the player. Waits up to 20 s for the length to be known.
    bool openAndWait(const QByteArray& file)
    {
        player.openFile(file);
        return QTest::qWaitFor([this] { return player.MCIWnd1()->duration() > 0.0; }, 20000);
    }

    // No recording engines here, unlike OpenPlayer: the test of resuming plays its clips for real,
    // and the one of the volume makes its own before starting the player.
    ScriptedInstanceGuard alone{true};
    movies player;
};

} // namespace

void MoviesTest::clipOpensWhereItWasLeft_data()
{
    // The clip is 30 s long. A place within 5 s of either end is not worth keeping, so 4 s and 26
    // s open at 0 again, while 10 s is kept. Each row starts with 15 s on record, so an opening at
    // 15 would mean that the old place was not replaced.
    QTest::addColumn<double>("leftAt");
    QTest::addColumn<bool>("playedToEnd");
    QTest::addColumn<bool>("leftForAnother");
    QTest::addColumn<int>("opensAt");
    QTest::newRow("closed half-way") << 10.0 << false << false << 10;
    QTest::newRow("another clip opened") << 10.0 << false << true << 10;
    QTest::newRow("closed in the first 5 s") << 4.0 << false << false << 0;
    QTest::newRow("closed in the last 5 s") << 26.0 << false << false << 0;
    QTest::newRow("played to its end") << 27.0 << true << false << 0;
}

void MoviesTest::clipOpensWhereItWasLeft()
{
    QFETCH(double, leftAt);
    QFETCH(bool, playedToEnd);
    QFETCH(bool, leftForAnother);
    QFETCH(int, opensAt);
    QString error;
    const QByteArray clip = LongClip(&error);
    if (clip.isEmpty()) {
        QSKIP(qPrintable(error));
    }
    // Left once half-way before, so that leaving it otherwise must forget that place.
    {
        ResumePoints earlier;
        // The place left at, 15 s, and the clip's length, 30 s.
        LeaveClip(earlier, clip, 15.0, 30.0);
        folder_->write(kResumeFileName, FormatResumePoints(earlier));
    }
    const QByteArray settings = ".main\r\nkept\r\n";
    folder_->write(QStringLiteral("flickbin.fil"), settings);
    {
        StartedPlayer first;
        QVERIFY(first.start());
        VideoWindow* video = first.player.MCIWnd1();
        QVERIFY(first.openAndWait(clip));
        // Shows that the place written above is found and used, before the test leaves the clip
        // somewhere else.
        QTRY_COMPARE(video->position(), 15.0);
        // Kept wherever the clip is left.
        video->stepDelays(-2, 1);
        video->seekTo(leftAt);
        // Rounded, as the engine may land a fraction of a second beside the place asked for.
        QTRY_COMPARE(qRound(video->position()), qRound(leftAt));
        if (playedToEnd) {
            video->play();
            // Both are needed: near the end and stopped by itself. From 27 s this takes about 3 s
            // of real playing.
            QTRY_VERIFY_WITH_TIMEOUT(video->position() > 29.0 && !video->isPlaying(), 10000);
        }
        if (leftForAnother) {
            // Opening another clip leaves the first one just as closing does, and must keep its
            // place too.
            QVERIFY(first.openAndWait(QFile::encodeName(ClipPath(kClips.at(0)))));
        }
        first.player.close();
    }
    // The settings file keeps its lines as they always were.
    const QByteArray written = folder_->read(QStringLiteral("flickbin.fil"));
    QVERIFY(written.startsWith(settings));
    // The same 32 lines as without any place to keep: places and delays go to a file of their own.
    QCOMPARE(written.count("\r\n"), 32);

    // Both players run in one program, so what the first left in the globals is cleared. The
    // second then knows only what the files tell it, as after a true restart.
    ResetGlobals();
    StartedPlayer second;
    QVERIFY(second.start());
    VideoWindow* video = second.player.MCIWnd1();
    QVERIFY(second.openAndWait(clip));
    QTRY_COMPARE(qRound(video->position()), opensAt);
    // Looks again a little later, as a clip that opened at the right place might still move from
    // it.
    QTest::qWait(300);
    QCOMPARE(qRound(video->position()), opensAt);
    // Opened paused there, and the play bar shows it.
    QVERIFY(!video->isPlaying());
    // The bar counts in milliseconds.
    QCOMPARE(qRound(video->positionBar()->value() / 1000.0), opensAt);
    QCOMPARE(video->timeLabel()->text(), PlayTimeText(opensAt, 30.0));
    // The two steps of -2 and 1 made in the first player, in tenths of a second. They come back
    // even where the place itself was forgotten.
    QCOMPARE(video->subtitleDelay(), -0.2);
    QCOMPARE(video->audioDelay(), 0.1);
    // A clip never left starts on time.
    QVERIFY(second.openAndWait(QFile::encodeName(ClipPath(kClips.at(1)))));
    // The delays belong to the clip and not to the player: the next one must not take over those
    // of the last.
    QCOMPARE(video->subtitleDelay(), 0.0);
    QCOMPARE(video->audioDelay(), 0.0);
    QVERIFY(boxes_->shown.isEmpty());
}

void MoviesTest::volumeAndMuteKeptAcrossARestart_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<bool>("muted");
    // Muting reads as volume 0, so the rows tell a lowered volume from a muted one, and a muted
    // full volume from the default.
    QTest::newRow("lowered") << 300 << false;
    QTest::newRow("muted at a volume") << 600 << true;
    QTest::newRow("full, muted") << 1000 << true;
}

void MoviesTest::volumeAndMuteKeptAcrossARestart()
{
    QFETCH(int, volume);
    QFETCH(bool, muted);
    RecordingVideoEngines engines;
    {
        StartedPlayer first;
        QVERIFY(first.start());
        // With nothing on record the volume starts full, so the values found later must come from
        // the first player.
        QCOMPARE(first.player.MCIWnd1()->settings().volume, 1000);
        first.player.MCIWnd1()->setVolume(volume);
        if (muted) {
            first.player.MCIWnd1()->toggleMute();
        }
        first.player.close();
    }
    // Volume and mute add no line to the settings, and the file of resume points is written even
    // though no clip was opened.
    QCOMPARE(folder_->read(QStringLiteral("flickbin.fil")).count("\r\n"), 32);
    QVERIFY(folder_->exists(kResumeFileName));

    ResetGlobals();
    StartedPlayer second;
    QVERIFY(second.start());
    VideoWindow* video = second.player.MCIWnd1();
    QCOMPARE(video->settings().volume, muted ? 0 : volume);
    // Unmuting goes back to the volume it had.
    if (muted) {
        video->toggleMute();
        // The volume from before the mute has to be kept beside the mute itself: saving only the 0
        // in force would leave nothing to go back to.
        QCOMPARE(video->settings().volume, volume);
    }
}

// These tests show windows, so they need a QApplication and a screen to show them on.
QTEST_MAIN(MoviesTest)
#include "test_movies.moc"
