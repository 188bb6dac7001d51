// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "player/movies.h"

#include "base/droppedfiles.h"
#include "base/globals.h"
#include "base/paths.h"
#include "base/seams.h"
#include "base/settings.h"
#include "base/startup.h"
#include "book/config.h"
#include "chooser/modlg.h"
#include "controls/contexthelp.h"
#include "controls/elasticpanel.h"
#include "controls/playbar.h"
#include "controls/stockpictures.h"
#include "controls/toolbutton.h"
#include "controls/twips.h"
#include "controls/videoengine.h"
#include "controls/videospeed.h"
#include "controls/videowindow.h"
#include "help/hlp.h"
#include "player/clipneighbours.h"
#include "player/clipplaces.h"
#include "player/colourcycle.h"
#include "player/mediacontrols.h"
#include "player/playerkeys.h"
#include "player/screenawake.h"
#include "player/snapshots.h"
#include "player/windowfit.h"
#include "player/windowplace.h"
#include "ui/windowservices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeySequence>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

namespace {

// How long the pointer rests in full screen before it, and while playing the tool row
// and the play bar, hide.
constexpr int kChromeIdleMs = 2000;

// The tool row in the buttons' numbers' order: name, place, picture and help text. The
// button without a help text turns on bubble help.
struct ToolButtonDesign
{
    const char* name = nullptr;
    QPoint twips;
    StockPicture picture = StockPicture::Open;
    const char* help = nullptr;
};
constexpr std::array<ToolButtonDesign, 6> kToolRow{{
    {"CUAToolButton1", {120, 120}, StockPicture::Open, "open a movie"},
    {"CUAToolButton2", {1080, 120}, StockPicture::Exit, "exit"},
    {"CUAToolButton3", {1560, 120}, StockPicture::Help, "help"},
    {"CUAToolButton4", {600, 120}, StockPicture::Book, "open movie book"},
    {"CUAToolButton5", {3000, 120}, StockPicture::Colours, "change backcolor"},
    {"CUAToolButton6", {2040, 120}, StockPicture::BubbleHelp, ""},
}};

std::array<ToolButton*, kToolRow.size()> MakeToolRow(QWidget* panel)
{
    std::array<ToolButton*, kToolRow.size()> row{};
    for (std::size_t i = 0; i < kToolRow.size(); ++i) {
        const ToolButtonDesign& design = kToolRow.at(i);
        row.at(i) =
            new ToolButton(panel, design.name, design.twips, design.picture, QString::fromUtf8(design.help));
    }
    return row;
}

} // namespace

movies::movies(QWidget* parent)
    : QWidget(parent)
    , VSElastic1_(new ElasticPanel(this))
    , CUAToolButtons_(MakeToolRow(VSElastic1_))
    , WsHelp1_(nullptr)
    , daemon_(new QTimer(VSElastic1_))
    , Timer1_(new QTimer(VSElastic1_))
    , MCIWnd1_(new VideoWindow(VSElastic1_))
    , chromeTimer_(new QTimer(this))
    , screenAwake_(new ScreenAwake(QStringLiteral("Flickbin"), QStringLiteral("Playing a video"), this))
    , mediaControls_(nullptr)
    , places_(new ClipPlaces(MCIWnd1_, this))
    , neighbours_(new ClipNeighbours(this))
    , openFailures_([](int more) {
        return more == 1 ? QStringLiteral("\u2026 and 1 more file could not be played.")
                         : QStringLiteral("\u2026 and %1 more files could not be played.").arg(more);
    })
{
    setObjectName(QStringLiteral("movies"));
    // An empty title would make the window system show the program's name instead.
    setWindowTitle(QStringLiteral(" "));
    setGeometry(TwipsRect(2340, 3450, 3645, 1170));

    VSElastic1_->setObjectName(QStringLiteral("VSElastic1"));
    VSElastic1_->setGeometry(TwipsRect(0, 0, 3645, 1170));
    VSElastic1_->setBackColor(QColor(128, 128, 128));
    VSElastic1_->setBevel({QColor(128, 128, 128), 2});

    daemon_->setObjectName(QStringLiteral("daemon"));
    daemon_->setInterval(200);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    Timer1_->setInterval(500);

    MCIWnd1_->setObjectName(QStringLiteral("MCIWnd1"));
    MCIWnd1_->setGeometry(TwipsRect(120, 600, 3255, 345));
    SetTag(MCIWnd1_, QStringLiteral("depress arrow to start"));
    MCIWnd1_->setNotice(
        [this](QWidget* parent, const QString& text) { openFailures_.tell(parent, gMessageCaption, text); });
    MCIWnd1_->setShownName(DisplayName);

    // The context-help control watches the controls, so it comes after them.
    WsHelp1_ = new ContextHelp(this);
    WsHelp1_->setObjectName(QStringLiteral("WsHelp1"));

    // Keyboard order follows the button numbers, not the order on the screen.
    SetTabOrder({CUAToolButton(1), CUAToolButton(2), CUAToolButton(3), CUAToolButton(4), CUAToolButton(5),
                 CUAToolButton(6), MCIWnd1_});

    connect(WsHelp1_, &ContextHelp::help, this,
            [this](QWidget* control) { ShowTagHelp(VSElastic1_, control); });
    connect(CUAToolButton(1), &QToolButton::clicked, this, &movies::openMovie);
    connect(CUAToolButton(2), &QToolButton::clicked, this, &QWidget::close);
    connect(CUAToolButton(3), &QToolButton::clicked, this, [] { ShowHelpLauncher(); });
    connect(CUAToolButton(4), &QToolButton::clicked, this, &movies::showMovieBook);
    connect(CUAToolButton(5), &QToolButton::clicked, this, &movies::nextBackColour);
    // Bubble help: the help text of the control under the pointer appears beside it
    // after 20 ms.
    connect(CUAToolButton(6), &QToolButton::clicked, this, [this] { WsHelp1_->setBubbleDelay(20); });
    connect(Timer1_, &QTimer::timeout, this, &movies::fitAndCentre);
    connect(daemon_, &QTimer::timeout, this, &movies::playBookSelection);

    chromeTimer_->setSingleShot(true);
    chromeTimer_->setInterval(kChromeIdleMs);
    connect(chromeTimer_, &QTimer::timeout, this, &movies::chromeIdle);
    connect(MCIWnd1_, &VideoWindow::doubleClicked, this, [this] { setShowingFullScreen(!fullScreen_); });
    connect(MCIWnd1_, &VideoWindow::playingChanged, this, [this](bool playing) {
        if (!fullScreen_) {
            return;
        }
        // Paused, the tool row and the play bar stay; playing, they go once the
        // pointer rests.
        if (!playing) {
            setChromeShown(true);
        }
        chromeTimer_->start();
    });
    // The screen stays awake while a picture plays; the media controls follow the clip.
    connect(MCIWnd1_, &VideoWindow::pictureMovingChanged, screenAwake_, &ScreenAwake::setHeld);
    mediaControls_ = new MediaControls(
        {
            .fileName = [this] { return MCIWnd1_->fileName(); },
            .fileTitle = [this] { return MCIWnd1_->fileTitle(); },
            .isPlaying = [this] { return MCIWnd1_->isPlaying(); },
            .position = [this] { return MCIWnd1_->position(); },
            .duration = [this] { return MCIWnd1_->duration(); },
            .volume = [this] { return MCIWnd1_->settings().volume / 1000.0; },
            .rate = [this] { return MCIWnd1_->settings().speed / 1000.0; },
            .play = [this] { MCIWnd1_->play(); },
            .pause = [this] { MCIWnd1_->pause(); },
            .seekTo = [this](double seconds) { MCIWnd1_->seekTo(seconds); },
            .setVolume = [this](double volume) { MCIWnd1_->setVolume(qRound(volume * 1000.0)); },
            .setRate = [this](double rate) { MCIWnd1_->setSpeed(qRound(rate * 1000.0)); },
            .openFile = [this](const QByteArray& file) { openFile(file); },
            .raise =
                [this] {
                    if (isMinimized()) {
                        showNormal();
                    }
                    raise();
                    activateWindow();
                },
            .quit = [this] { close(); },
            .hasNeighbour = [this](int direction) { return !neighbours_->neighbour(direction).isEmpty(); },
            .stepFile = [this](int direction) { stepFile(direction); },
        },
        QStringLiteral(FLICKBIN_APP_ID), this);
    connect(MCIWnd1_, &VideoWindow::fileLoaded, mediaControls_, &MediaControls::clipChanged);
    // The window takes the clip's size as soon as the video window has it, rather than at
    // the timer's next tick: the first picture is then shown whole and in its place.
    connect(MCIWnd1_, &VideoWindow::fileLoaded, this, &movies::fitAndCentre);
    connect(MCIWnd1_, &VideoWindow::failed, mediaControls_, &MediaControls::clipChanged);
    connectNeighbours();
    connect(MCIWnd1_, &VideoWindow::playingChanged, mediaControls_, &MediaControls::stateChanged);
    connect(MCIWnd1_, &VideoWindow::endReached, mediaControls_, &MediaControls::stateChanged);
    connect(MCIWnd1_, &VideoWindow::volumeChanged, mediaControls_, &MediaControls::stateChanged);
    connect(MCIWnd1_, &VideoWindow::speedChanged, mediaControls_, &MediaControls::stateChanged);
    connect(MCIWnd1_, &VideoWindow::seeked, mediaControls_, &MediaControls::seeked);
    AddPlayerKeys(this, MCIWnd1_,
                  {
                      .toggleFullScreen = [this] { setShowingFullScreen(!fullScreen_); },
                      .leaveFullScreen = [this] { setShowingFullScreen(false); },
                      .stepFile = [this](int direction) { stepFile(direction); },
                      .takePicture = [snapshots = new Snapshots(this, MCIWnd1_)] { snapshots->take(); },
                  });
    // A file dropped on the window opens as the open button would open it.
    setAcceptDrops(true);
}

movies::~movies()
{
    // The movie book is a window of its own; it does not outlive the player.
    delete config_;
}

QColor movies::panelColour() const
{
    return VSElastic1_->backColor();
}

config* movies::movieBook() const
{
    return config_;
}

bool movies::load()
{
    if (!StartUp()) {
        return false;
    }
    places_->read();
    Timer1_->start();
    // The first fit comes at once, so that the window is first shown where the timer
    // keeps it, and a message of the first moments is centred on it there.
    fitAndCentre();
    return true;
}

// The video engine and its libraries (some 40 MiB) load once the user heads for a clip,
// through the chooser or the movie book, never at start-up: they load while the user
// picks, once the chooser or the book is on the screen, and a window left without a
// clip stays as small as a bare one.
void movies::openMovie()
{
    PreloadVideoEngineOnceShown(this);
    gChooserPattern = QStringLiteral("*.*");
    ShowChooser();
    if (gChooserCancelled) {
        return;
    }
    mediaControls_->setTitle({});
    bookPosition_ = -1;
    playClip(gChooserResult);
}

void movies::openFile(const QByteArray& file)
{
    PreloadVideoEngine();
    mediaControls_->setTitle({});
    bookPosition_ = -1;
    playClip(file);
}

void movies::playClip(const QByteArray& file)
{
    places_->leave();
    // A clip left half-way opens paused where it was left.
    MCIWnd1_->setFileName(file, places_->openingPosition(file));
    places_->restoreChoices(file);
}

void movies::completeStartUp()
{
    setWindowIcon(ProgramIcon());
    // Without a session bus there are simply no media controls.
    [[maybe_unused]] const bool offered = mediaControls_->offer();
}

void movies::showMovieBook()
{
    PreloadVideoEngineOnceShown(this);
    if (config_ == nullptr) {
        config_ = new config(this);
    }
    // A minimised book comes back as it was: it has no task bar entry of its own.
    config_->setWindowState((config_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    config_->show();
    config_->raise();
    config_->activateWindow();
}

void movies::nextBackColour()
{
    ++colourClicks_;
    VSElastic1_->setBackColor(PanelColour(colourClicks_));
}

void movies::fitAndCentre()
{
    // A full-screen window is the screen's; the fit goes on once it is left.
    if (isMinimized() || fullScreen_) {
        return;
    }
    // The video window is held to what the screen can show of the whole window, frame
    // included, and to what the tool row needs: a larger clip is scaled down rather
    // than putting the title bar and the buttons out of reach.
    if (const QScreen* display = screen()) {
        const QRect frame = frameGeometry();
        const QRect client = geometry();
        const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                               frame.right() - client.right(), frame.bottom() - client.bottom());
        MCIWnd1_->setSizeLimits(
            NarrowestVideoWindow(CUAToolButton(5)->geometry().right() + 1),
            LargestVideoWindow(display->availableGeometry().size(), margins, CUAToolButton(1)->height()));
    }
    const QSize fitted = FittedWindowSize(MCIWnd1_->size(), CUAToolButton(1)->height());
    if (height() != fitted.height()) {
        resize(width(), fitted.height());
    }
    if (width() != fitted.width()) {
        resize(fitted.width(), height());
    }
    // The book keeps its place across the top; a player it would cover goes below it
    // where the screen has room for the whole window there.
    const bool book = config_ != nullptr && config_->isVisible() && !config_->isMinimized();
    const std::optional<QPoint> clear =
        PlaceClearOfBook(screen() != nullptr ? screen()->availableGeometry() : QRect(),
                         frameGeometry().size(), book ? config_->frameGeometry() : QRect());
    if (!clear) {
        CenterForm(this);
    } else if (frameGeometry().topLeft() != *clear) {
        move(*clear);
    }
}

void movies::playBookSelection()
{
    // The window's state becomes normal, full screen included.
    setShowingFullScreen(false);
    if (isMinimized() || isMaximized()) {
        showNormal();
    }
    daemon_->stop();
    // The book may have been closed, or its selection cleared, since the entry was
    // asked for: then there is nothing to open.
    if (config_ == nullptr) {
        return;
    }
    const BookSelection& book = *config_;
    const int index = book.selectedPosition();
    if (index < 0 || index >= kMovieSlots) {
        return;
    }
    mediaControls_->setTitle(book.selectedTitle());
    bookPosition_ = index;
    playClip(gMoviePaths.at(static_cast<std::size_t>(index)));
    // The viewer chose a film: its keys act on it at once, and the book no longer
    // covers it where the screen has room for both.
    raise();
    activateWindow();
}

void movies::connectNeighbours()
{
    PlayBar* bar = MCIWnd1_->playBar();
    connect(neighbours_, &ClipNeighbours::changed, this, [this, bar] {
        bar->setNeighbours(!neighbours_->neighbour(-1).isEmpty(), !neighbours_->neighbour(1).isEmpty());
        mediaControls_->stateChanged();
    });
    connect(bar, &PlayBar::fileStepRequested, this, &movies::stepFile);
    connect(bar, &PlayBar::playNextAtEndChosen, places_, &ClipPlaces::setPlaysNextAtEnd);
    connect(MCIWnd1_, &VideoWindow::fileLoaded, this, [this, bar] {
        // From the book, its entries are the neighbours while it is open.
        if (bookPosition_ >= 0 && config_ != nullptr) {
            const BookSelection& book = *config_;
            neighbours_->setClipInBook(book.playablePaths(), bookPosition_);
        } else {
            neighbours_->setClip(MCIWnd1_->fileName());
        }
        bar->setPlayNextAtEnd(places_->playsNextAtEnd());
        if (!noteWhenLoaded_.isEmpty()) {
            MCIWnd1_->showNote(noteWhenLoaded_);
            noteWhenLoaded_.clear();
        }
        if (std::exchange(playWhenLoaded_, false)) {
            MCIWnd1_->play();
        }
    });
    connect(MCIWnd1_, &VideoWindow::failed, neighbours_, &ClipNeighbours::clear);
    connect(MCIWnd1_, &VideoWindow::endReached, this, [this] {
        if (places_->playsNextAtEnd() && !neighbours_->neighbour(1).isEmpty()) {
            playWhenLoaded_ = true;
            stepFile(1);
        }
    });
}

void movies::stepFile(int direction)
{
    const QByteArray file = neighbours_->neighbour(direction);
    if (file.isEmpty()) {
        return;
    }
    noteWhenLoaded_ = DisplayName(file.mid(file.lastIndexOf('/') + 1));
    if (bookPosition_ >= 0 && config_ != nullptr) {
        // The book shows the entry that plays; the window stays as it is, full screen
        // included.
        BookSelection& book = *config_;
        book.selectPosition(neighbours_->bookPosition(direction));
        bookPosition_ = book.selectedPosition();
        mediaControls_->setTitle(book.selectedTitle());
    } else {
        mediaControls_->setTitle({});
    }
    playClip(file);
}

void movies::resizeEvent(QResizeEvent* /*event*/)
{
    // The panel always covers the whole client area; in full screen the video window
    // does too.
    VSElastic1_->setGeometry(rect());
    if (fullScreen_) {
        MCIWnd1_->setGeometry(rect());
    }
}

void movies::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void movies::dropEvent(QDropEvent* event)
{
    const QList<QByteArray> files = DroppedFiles(event->mimeData());
    if (files.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // The first file opens; the video window tells of one it cannot play.
    openFile(files.constFirst());
}

void movies::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    closing_ = true;
    if (config_ != nullptr) {
        config_->close();
    }
    places_->leaveForGood();
    SaveSettings();
    // The desktop's screen saver hears of the end before the program is gone.
    screenAwake_->releaseNow();
    event->accept();
    QApplication::exit(0);
}
