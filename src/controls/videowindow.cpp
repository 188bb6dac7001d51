#include "controls/videowindow.h"

#include "app/twips.h"
#include "controls/contexthelp.h"
#include "controls/picturefit.h"
#include "controls/stockpictures.h"

#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QTransform>

#include <cmath>
#include <cstdlib>

#include <sys/stat.h>

namespace {

// The play bar is as tall as the window designed without a file, and the window
// without a picture is as wide as it was designed.
constexpr int kPlayBarTwips = 345;
constexpr int kDesignWidthTwips = 3255;
// Steps of the position bar's keys, in milliseconds: arrows, then Page Up and Down.
constexpr int kPositionStepMs = 5000;
constexpr int kPositionPageMs = 30000;
// A volume key moves the volume by a tenth of the full 1000.
constexpr int kVolumeStep = 100;
// libmpv's software renderer works fastest on 64-byte aligned rows.
constexpr int kRowAlignment = 64;

QImage MakeAlignedImage(QSize size)
{
    const qsizetype stride =
        (static_cast<qsizetype>(size.width()) * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    const auto bytes = static_cast<std::size_t>(stride * size.height());
    void* data =
        std::aligned_alloc(kRowAlignment, (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment);
    if (data == nullptr) {
        return {};
    }
    QImage image(
        static_cast<uchar*>(data), size.width(), size.height(), stride, QImage::Format_RGB32,
        [](void* memory) { std::free(memory); }, data);
    image.fill(Qt::black);
    return image;
}

// A click on the position bar's groove moves the position to the click, as users of
// media players expect, instead of a page step.
class JumpToClickStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Slider_AbsoluteSetButtons) {
            return Qt::LeftButton;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QString Clock(qint64 seconds, bool hours)
{
    if (hours) {
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString PlayTimeText(double elapsed, double total)
{
    // Whole seconds gone by, as players count them; nothing odd reaches the screen.
    const auto whole = [](double seconds) {
        return std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(std::floor(qMin(seconds, 1e9)))
                                                     : 0;
    };
    const qint64 length = whole(total);
    const qint64 gone = qMin(whole(elapsed), length);
    const bool hours = length >= 3600;
    return Clock(gone, hours) + QStringLiteral(" / ") + Clock(length, hours);
}

// The picture area: shows the last frame rendered, upright, at the picture's size in
// the middle of the area, with black around it; filling, as large as the area allows
// at the picture's aspect.
class VideoSurface : public QWidget
{
public:
    explicit VideoSurface(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    const QImage& image() const { return rotation_ == 0 ? image_ : upright_; }

    void setPicture(QSize size, int rotation)
    {
        if (size != picture_ || rotation != rotation_) {
            picture_ = size;
            rotation_ = rotation;
            clear();
        }
    }

    void setFilling(bool filling)
    {
        if (filling != filling_) {
            filling_ = filling;
            update();
        }
    }

    void clear()
    {
        image_ = QImage();
        upright_ = QImage();
        update();
    }

    bool renderFrom(VideoEngine& engine)
    {
        const qreal ratio = devicePixelRatioF();
        const QSize shown = (QSizeF(pictureRect().size()) * ratio).toSize();
        if (shown.isEmpty()) {
            return false;
        }
        // The engine renders the picture unturned; it is turned here.
        const QSize pixels = rotation_ % 180 == 0 ? shown : shown.transposed();
        if (image_.size() != pixels) {
            image_ = MakeAlignedImage(pixels);
        }
        if (image_.isNull() || !engine.render(image_)) {
            return false;
        }
        image_.setDevicePixelRatio(ratio);
        if (rotation_ != 0) {
            upright_ = image_.transformed(QTransform().rotate(rotation_));
            upright_.setDevicePixelRatio(ratio);
        }
        update();
        return true;
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        const QImage& shown = image();
        const QRect picture = pictureRect();
        if (shown.isNull() || picture.isEmpty()) {
            painter.fillRect(rect(), Qt::black);
            return;
        }
        const QRegion around = QRegion(rect()).subtracted(picture);
        for (const QRect& band : around) {
            painter.fillRect(band, Qt::black);
        }
        painter.drawImage(picture, shown);
    }

private:
    QRect pictureRect() const
    {
        const QSize size =
            filling_ ? picture_.scaled(this->size(), Qt::KeepAspectRatio) : picture_.boundedTo(this->size());
        return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
    }

    bool filling_ = false;
    QSize picture_;
    int rotation_ = 0;
    QImage image_;
    QImage upright_;
};

VideoWindow::VideoWindow(QWidget* parent)
    : QWidget(parent)
    , surface_(new VideoSurface(this))
    , playButton_(new QToolButton(this))
    , positionBar_(new QSlider(Qt::Horizontal, this))
    , timeLabel_(new QLabel(this))
    , menuButton_(new QToolButton(this))
    , menu_(new QMenu(this))
    , positionTimer_(new QTimer(this))
{
    surface_->setObjectName(QStringLiteral("surface"));
    surface_->hide();

    playButton_->setObjectName(QStringLiteral("play"));
    playButton_->setEnabled(false);
    showPlayState();
    connect(playButton_, &QToolButton::clicked, this, [this] { playing_ ? stop() : play(); });

    positionBar_->setObjectName(QStringLiteral("position"));
    positionBar_->setAccessibleName(tr("Position"));
    positionBar_->setEnabled(false);
    positionBar_->setRange(0, 0);
    positionBar_->setSingleStep(kPositionStepMs);
    positionBar_->setPageStep(kPositionPageMs);
    auto* style = new JumpToClickStyle(positionBar_->style()->name());
    style->setParent(this);
    positionBar_->setStyle(style);
    connect(positionBar_, &QSlider::sliderPressed, this, [this] { seeking_ = true; });
    connect(positionBar_, &QSlider::sliderReleased, this, [this] {
        seeking_ = false;
        seekTo(positionBar_->value() / 1000.0);
    });
    // Clicks on the groove and keys move the value without a drag; the value is read
    // once the slider has applied the action.
    connect(positionBar_, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove) {
            QTimer::singleShot(0, this, [this] { seekTo(positionBar_->value() / 1000.0); });
        }
    });

    // Shown once a clip with a length is open.
    timeLabel_->setObjectName(QStringLiteral("time"));
    timeLabel_->setAlignment(Qt::AlignCenter);
    // Over a filling picture the bar's parts keep their own ground.
    timeLabel_->setAutoFillBackground(true);
    positionBar_->setAutoFillBackground(true);
    timeLabel_->hide();

    menuButton_->setObjectName(QStringLiteral("menu"));
    menuButton_->setIcon(PlayBarIcon(PlayBarPicture::Menu));
    menuButton_->setToolTip(tr("Volume, speed and zoom"));
    menuButton_->setAccessibleName(tr("Volume, speed and zoom"));
    // The status line names the menu here, not the play arrow of the window's help.
    SetTag(menuButton_, tr("Volume, speed and zoom"));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setMenu(menu_);
    buildMenu();

    positionTimer_->setInterval(settings_.positionPeriod);
    connect(positionTimer_, &QTimer::timeout, this, &VideoWindow::refreshPositionBar);

    resize(widthWithoutPicture(), playBarHeight());
}

VideoWindow::~VideoWindow() = default;

int VideoWindow::playBarHeight() const
{
    return Twips(kPlayBarTwips);
}

int VideoWindow::widthWithoutPicture()
{
    return Twips(kDesignWidthTwips);
}

const QImage& VideoWindow::picture() const
{
    return surface_->image();
}

void VideoWindow::buildMenu()
{
    struct Choice
    {
        const char* label;
        int value;
    };
    const auto addGroup = [this](const QString& title, std::initializer_list<Choice> choices, int current,
                                 void (VideoWindow::*apply)(int)) -> QActionGroup* {
        QMenu* sub = menu_->addMenu(title);
        auto* group = new QActionGroup(sub);
        for (const Choice& choice : choices) {
            QAction* action = sub->addAction(tr(choice.label));
            action->setCheckable(true);
            action->setChecked(choice.value == current);
            action->setData(choice.value);
            group->addAction(action);
            connect(action, &QAction::triggered, this,
                    [this, apply, value = choice.value] { (this->*apply)(value); });
        }
        return group;
    };
    volumeChoices_ =
        addGroup(tr("&Volume"), {{"Mute", 0}, {"25 %", 250}, {"50 %", 500}, {"75 %", 750}, {"100 %", 1000}},
                 settings_.volume, &VideoWindow::setVolume);
    // The volume keys may set a volume the menu does not offer; then none is ticked.
    volumeChoices_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    addGroup(tr("&Speed"), {{"Half speed", 500}, {"Normal speed", 1000}, {"Double speed", 2000}},
             settings_.speed, &VideoWindow::setSpeed);
    addGroup(tr("&Zoom"), {{"50 %", 50}, {"100 %", 100}, {"200 %", 200}}, settings_.zoom,
             &VideoWindow::setZoom);
}

bool VideoWindow::ensureEngine()
{
    if (engine_) {
        return true;
    }
    QString error;
    engine_ = CreateVideoEngine(this, &error);
    if (!engine_) {
        if (notice_) {
            notice_(window(), tr("The video engine could not be started:\n%1").arg(error));
        }
        return false;
    }
    engine_->setVolume(settings_.volume);
    engine_->setSpeed(settings_.speed);
    return true;
}

void VideoWindow::setFileName(const QByteArray& path)
{
    fileName_ = path;
    format_ = {};
    duration_ = 0.0;
    position_ = 0.0;
    atEnd_ = false;
    setPlaying(false);
    surface_->clear();
    playButton_->setEnabled(false);
    positionBar_->setEnabled(false);
    positionBar_->setRange(0, 0);
    layoutParts();
    if (path.isEmpty()) {
        if (engine_) {
            engine_->close();
        }
        fitToFrame();
        return;
    }
    // Asked of the bytes themselves: a name that is not valid in the locale's encoding
    // would not survive a round trip through QString.
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0) {
        engineFailed(tr("The file does not exist."));
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        engineFailed(tr("This is not a file that can be played."));
        return;
    }
    if (!ensureEngine()) {
        return;
    }
    // A relative name is made absolute on its bytes, so nothing is decoded on the way.
    QByteArray absolute = path;
    if (!absolute.startsWith('/')) {
        absolute = QFile::encodeName(QDir::currentPath()) + '/' + path;
    }
    // The control keeps its size until this file's outcome is known, so that the
    // window does not collapse and grow back between two clips.
    engine_->open(absolute);
}

void VideoWindow::setSizeLimits(int minimumWidth, QSize maximumSize)
{
    if (minimumWidth == minimumWidth_ && maximumSize == maximumSize_) {
        return;
    }
    minimumWidth_ = minimumWidth;
    maximumSize_ = maximumSize;
    fitToFrame();
}

void VideoWindow::setVolume(int volume)
{
    settings_.volume = qBound(0, volume, 1000);
    // The menu ticks the volume it offers, or none when the keys have set another.
    if (volumeChoices_ != nullptr) {
        for (QAction* choice : volumeChoices_->actions()) {
            choice->setChecked(choice->data().toInt() == settings_.volume);
        }
    }
    if (engine_) {
        engine_->setVolume(settings_.volume);
    }
}

void VideoWindow::stepVolume(int steps)
{
    setVolume(settings_.volume + steps * kVolumeStep);
}

void VideoWindow::toggleMute()
{
    if (settings_.volume > 0) {
        volumeBeforeMute_ = settings_.volume;
        setVolume(0);
    } else {
        setVolume(volumeBeforeMute_ > 0 ? volumeBeforeMute_ : 1000);
    }
}

void VideoWindow::setSpeed(int speed)
{
    settings_.speed = qBound(100, speed, 4000);
    if (engine_) {
        engine_->setSpeed(settings_.speed);
    }
}

void VideoWindow::setZoom(int zoom)
{
    settings_.zoom = qBound(10, zoom, 400);
    fitToFrame();
}

void VideoWindow::play()
{
    if (!engine_ || fileName_.isEmpty()) {
        return;
    }
    if (atEnd_) {
        atEnd_ = false;
        engine_->seek(0.0);
    }
    engine_->setPaused(false);
}

void VideoWindow::stop()
{
    if (engine_) {
        engine_->setPaused(true);
    }
}

void VideoWindow::togglePlay()
{
    playing_ ? stop() : play();
}

void VideoWindow::seekTo(double seconds)
{
    if (!engine_ || fileName_.isEmpty() || duration_ <= 0.0) {
        return;
    }
    position_ = qBound(0.0, seconds, duration_);
    atEnd_ = atEnd_ && position_ >= duration_;
    engine_->seek(position_);
    refreshPositionBar();
}

void VideoWindow::seekRelative(double seconds)
{
    seekTo(position_ + seconds);
}

void VideoWindow::setFilling(bool filling)
{
    if (filling == filling_) {
        return;
    }
    filling_ = filling;
    surface_->setFilling(filling);
    fitToFrame();
}

void VideoWindow::setChromeVisible(bool visible)
{
    if (visible == chromeVisible_) {
        return;
    }
    chromeVisible_ = visible;
    layoutParts();
}

void VideoWindow::setPlaying(bool playing)
{
    if (playing == playing_) {
        return;
    }
    playing_ = playing;
    showPlayState();
    if (playing_) {
        positionTimer_->start();
    } else {
        positionTimer_->stop();
        refreshPositionBar();
    }
    Q_EMIT playingChanged(playing_);
}

void VideoWindow::showPlayState()
{
    const QString help = playing_ ? tr("Stop") : tr("Play");
    playButton_->setIcon(PlayBarIcon(playing_ ? PlayBarPicture::Stop : PlayBarPicture::Play));
    playButton_->setToolTip(help);
    playButton_->setAccessibleName(help);
}

void VideoWindow::fitToFrame()
{
    const int bar = playBarHeight();
    const QSize bounds =
        maximumSize_.isEmpty() ? QSize() : QSize(maximumSize_.width(), qMax(1, maximumSize_.height() - bar));
    picture_ = FitPicture(format_.display, settings_.zoom, bounds);
    surface_->setPicture(picture_, format_.rotation);
    if (filling_) {
        // The owner gives the size; the picture fills it.
        surface_->setVisible(!picture_.isEmpty());
    } else if (picture_.isEmpty()) {
        surface_->hide();
        resize(qMax(minimumWidth_, widthWithoutPicture()), bar);
    } else {
        resize(qMax(minimumWidth_, picture_.width()), picture_.height() + bar);
        surface_->show();
    }
    layoutParts();
    // A new picture size empties the area, and no resize may follow to render it again
    // (filling, the owner keeps the size; shown only now, the resize came while it was
    // hidden): paused, nothing else would ever fill it.
    if (engine_ && surface_->isVisible() && surface_->image().isNull() && surface_->renderFrom(*engine_)) {
        Q_EMIT framePainted();
    }
}

void VideoWindow::layoutParts()
{
    const int bar = playBarHeight();
    const int barTop = qMax(0, height() - bar);
    // Filling, the play bar lies over the picture's lowest band when it shows.
    surface_->setGeometry(0, 0, width(), filling_ || !chromeVisible_ ? height() : barTop);
    const bool timeShown = chromeVisible_ && duration_ > 0.0;
    const int timeWidth =
        timeShown ? timeLabel_->fontMetrics().horizontalAdvance(PlayTimeText(duration_, duration_)) + bar / 2
                  : 0;
    playButton_->setGeometry(0, barTop, bar, bar);
    menuButton_->setGeometry(qMax(bar, width() - bar), barTop, bar, bar);
    timeLabel_->setGeometry(qMax(bar, width() - bar - timeWidth), barTop, timeWidth, bar);
    positionBar_->setGeometry(bar, barTop, qMax(0, width() - 2 * bar - timeWidth), bar);
    for (QWidget* part : {static_cast<QWidget*>(playButton_), static_cast<QWidget*>(positionBar_),
                          static_cast<QWidget*>(menuButton_)}) {
        part->setVisible(chromeVisible_);
    }
    timeLabel_->setVisible(timeShown);
}

void VideoWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The play bar's parts take their own clicks; what reaches here is the picture's.
    if (event->button() == Qt::LeftButton && surface_->isVisible() &&
        surface_->geometry().contains(event->position().toPoint())) {
        event->accept();
        Q_EMIT doubleClicked();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void VideoWindow::resizeEvent(QResizeEvent* /*event*/)
{
    layoutParts();
    // A frame that arrives while the window takes its new size is rendered here, and the
    // engine then reports no new frame for it: it counts as painted all the same.
    if (engine_ && surface_->isVisible() && surface_->renderFrom(*engine_)) {
        Q_EMIT framePainted();
    }
}

void VideoWindow::refreshPositionBar()
{
    if (seeking_) {
        return;
    }
    positionBar_->setValue(static_cast<int>(position_ * 1000.0));
    refreshTime();
}

void VideoWindow::refreshTime()
{
    const QString text = PlayTimeText(position_, duration_);
    const QStringList parts = text.split(QStringLiteral(" / "));
    timeLabel_->setText(text);
    timeLabel_->setAccessibleName(tr("Time played: %1 of %2").arg(parts.constFirst(), parts.constLast()));
}

void VideoWindow::engineFileLoaded(const VideoFormat& format, double duration)
{
    format_ = format;
    duration_ = duration;
    positionBar_->setRange(0, static_cast<int>(qBound(0.0, duration, 1e6) * 1000.0));
    positionBar_->setValue(0);
    positionBar_->setEnabled(duration > 0.0);
    playButton_->setEnabled(true);
    refreshTime();
    fitToFrame();
    Q_EMIT fileLoaded(format_.display);
}

void VideoWindow::engineFormatChanged(const VideoFormat& format)
{
    format_ = format;
    fitToFrame();
}

void VideoWindow::engineFailed(const QString& reason)
{
    const QString file = shownName_ ? shownName_(fileName_) : QFile::decodeName(fileName_);
    fileName_.clear();
    format_ = {};
    duration_ = 0.0;
    position_ = 0.0;
    setPlaying(false);
    playButton_->setEnabled(false);
    positionBar_->setEnabled(false);
    if (engine_) {
        engine_->close();
    }
    fitToFrame();
    Q_EMIT failed(reason);
    // Told after the engine's event has been handled, so the message box's own event
    // loop does not run inside the engine's call.
    QTimer::singleShot(0, this, [this, file, reason] {
        if (notice_) {
            notice_(window(), tr("%1 cannot be played:\n%2").arg(QDir::toNativeSeparators(file), reason));
        }
    });
}

void VideoWindow::engineFrameReady()
{
    if (engine_ && surface_->isVisible() && surface_->renderFrom(*engine_)) {
        Q_EMIT framePainted();
    }
}

void VideoWindow::enginePositionChanged(double seconds)
{
    position_ = seconds;
    if (!positionTimer_->isActive()) {
        refreshPositionBar();
    }
}

void VideoWindow::enginePausedChanged(bool paused)
{
    setPlaying(!paused && !fileName_.isEmpty());
}

void VideoWindow::engineEndReached()
{
    atEnd_ = true;
    stop();
}
