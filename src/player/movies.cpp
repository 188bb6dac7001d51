#include "player/movies.h"

#include "app/globals.h"
#include "app/seams.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/twips.h"
#include "app/windowservices.h"
#include "book/config.h"
#include "chooser/modlg.h"
#include "controls/contexthelp.h"
#include "controls/elasticpanel.h"
#include "controls/stockpictures.h"
#include "controls/toolbutton.h"
#include "controls/videoengine.h"
#include "controls/videowindow.h"
#include "player/colourcycle.h"
#include "player/hlp.h"
#include "player/windowfit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QListWidget>
#include <QScreen>
#include <QTimer>

movies::movies(QWidget* parent)
    : QWidget(parent)
    , VSElastic1_(new ElasticPanel(this))
    , CUAToolButton1_(
          new ToolButton(VSElastic1_, "CUAToolButton1", {120, 120}, 5, QStringLiteral("open a movie")))
    , CUAToolButton2_(new ToolButton(VSElastic1_, "CUAToolButton2", {1080, 120}, 8, QStringLiteral("exit")))
    , CUAToolButton3_(new ToolButton(VSElastic1_, "CUAToolButton3", {1560, 120}, 3, QStringLiteral("help")))
    , CUAToolButton4_(
          new ToolButton(VSElastic1_, "CUAToolButton4", {600, 120}, 32, QStringLiteral("open movie book")))
    , CUAToolButton5_(
          new ToolButton(VSElastic1_, "CUAToolButton5", {3000, 120}, 27, QStringLiteral("change backcolor")))
    , CUAToolButton6_(new ToolButton(VSElastic1_, "CUAToolButton6", {2040, 120}, 13, QString()))
    , WsHelp1_(nullptr)
    , daemon_(new QTimer(VSElastic1_))
    , Timer1_(new QTimer(VSElastic1_))
    , MCIWnd1_(new VideoWindow(VSElastic1_))
{
    setObjectName(QStringLiteral("movies"));
    // An empty title would make the window system show the program's name instead.
    setWindowTitle(QStringLiteral(" "));
    setWindowIcon(ProgramIcon());
    setGeometry(TwipsRect(2340, 3450, 3645, 1170));

    VSElastic1_->setObjectName(QStringLiteral("VSElastic1"));
    VSElastic1_->setGeometry(TwipsRect(0, 0, 3645, 1170));
    VSElastic1_->setBackColor(QColor(128, 128, 128));
    VSElastic1_->setBevel({QColor(128, 128, 128), 5, 2});

    daemon_->setObjectName(QStringLiteral("daemon"));
    daemon_->setInterval(200);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    Timer1_->setInterval(500);

    MCIWnd1_->setObjectName(QStringLiteral("MCIWnd1"));
    MCIWnd1_->setGeometry(TwipsRect(120, 600, 3255, 345));
    SetTag(MCIWnd1_, QStringLiteral("depress arrow to start"));
    MCIWnd1_->setNotice(
        [](QWidget* parent, const QString& text) { Messages().warning(parent, gApplicationTitle, text); });

    // The context-help control watches the controls, so it comes after them.
    WsHelp1_ = new ContextHelp(this);
    WsHelp1_->setObjectName(QStringLiteral("WsHelp1"));

    // Keyboard order follows the button numbers, not the order on the screen.
    SetTabOrder({CUAToolButton1_, CUAToolButton2_, CUAToolButton3_, CUAToolButton4_, CUAToolButton5_,
                 CUAToolButton6_, MCIWnd1_});

    connect(WsHelp1_, &ContextHelp::help, this, [this](QWidget* control) { ShowTagHelp(this, control); });
    connect(CUAToolButton1_, &QToolButton::clicked, this, &movies::openMovie);
    connect(CUAToolButton2_, &QToolButton::clicked, this, &QWidget::close);
    connect(CUAToolButton3_, &QToolButton::clicked, this, [] { ShowHelpLauncher(); });
    connect(CUAToolButton4_, &QToolButton::clicked, this, &movies::showMovieBook);
    connect(CUAToolButton5_, &QToolButton::clicked, this, &movies::nextBackColour);
    // The button without a help text turns on bubble help: the help text of the control
    // under the pointer appears beside it after 20 ms.
    connect(CUAToolButton6_, &QToolButton::clicked, this, [this] { WsHelp1_->setBubbleDelay(20); });
    connect(Timer1_, &QTimer::timeout, this, &movies::fitAndCentre);
    connect(daemon_, &QTimer::timeout, this, &movies::handOver);
}

movies::~movies()
{
    // The movie book is a window of its own; it does not outlive the player.
    delete config_;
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
    Timer1_->start();
    return true;
}

ToolButton* movies::CUAToolButton(int number) const
{
    switch (number) {
    case 1: return CUAToolButton1_;
    case 2: return CUAToolButton2_;
    case 3: return CUAToolButton3_;
    case 4: return CUAToolButton4_;
    case 5: return CUAToolButton5_;
    case 6: return CUAToolButton6_;
    default: return nullptr;
    }
}

// The video engine and its libraries (some 40 MiB) load once the user heads for a clip,
// through the chooser or the movie book, never at start-up: they load while the user
// picks, and a window left without a clip stays as small as a bare one.
void movies::openMovie()
{
    PreloadVideoEngine();
    gChooserPattern = QStringLiteral("*.*");
    ShowChooser();
    if (gChooserCancelled) {
        return;
    }
    MCIWnd1_->setFileName(gChooserResult);
}

void movies::showMovieBook()
{
    PreloadVideoEngine();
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
    if (isMinimized()) {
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
            NarrowestVideoWindow(CUAToolButton5_->geometry().right() + 1),
            LargestVideoWindow(display->availableGeometry().size(), margins, CUAToolButton1_->height()));
    }
    const QSize fitted = FittedWindowSize(MCIWnd1_->size(), CUAToolButton1_->height());
    if (height() != fitted.height()) {
        resize(width(), fitted.height());
    }
    if (width() != fitted.width()) {
        resize(fitted.width(), height());
    }
    CenterForm(this);
}

void movies::handOver()
{
    if (isMinimized() || isMaximized()) {
        showNormal();
    }
    daemon_->stop();
    // The book may have been closed, or its selection cleared, since the hand-over
    // was asked for: then there is nothing to open.
    if (config_ == nullptr) {
        return;
    }
    const int index = config_->selectedIndex();
    if (index < 0 || index >= config_->List1()->count() || index >= kMovieSlots) {
        return;
    }
    MCIWnd1_->setFileName(gMoviePaths.at(static_cast<std::size_t>(index)));
}

void movies::resizeEvent(QResizeEvent* /*event*/)
{
    // The panel always covers the whole client area.
    VSElastic1_->setGeometry(rect());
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
    SaveSettings();
    event->accept();
    QApplication::exit(0);
}
