#include "controls/videowindow.h"

#include "controls/contexthelp.h"
#include "controls/picturefit.h"
#include "controls/stockpictures.h"
#include "controls/twips.h"

#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// The play bar is as tall as the window designed without a file, and the window
// without a picture is as wide as it was designed.
constexpr int kPlayBarTwips = 345;
constexpr int kDesignWidthTwips = 3255;
// Steps of the position bar's keys, in milliseconds: arrows, then Page Up and Down.
constexpr int kPositionStepMs = 5000;
constexpr int kPositionPageMs = 30000;
// The position bar's handle keeps this much room to move, in pixels, however narrow the
// window: the time beside it gives way first.
constexpr int kLeastTravel = 120;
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
    const qint64 gone = whole(elapsed);
    if (!(std::isfinite(total) && total > 0)) {
        return Clock(gone, gone >= 3600);
    }
    // A file still being written is longer than it said.
    const qint64 length = qMax(whole(total), gone);
    const bool hours = length >= 3600;
    return Clock(gone, hours) + QStringLiteral(" / ") + Clock(length, hours);
}

QString TrackName(const MediaTrack& track)
{
    if (!track.title.isEmpty()) {
        return track.title;
    }
    if (!track.language.isEmpty()) {
        return track.language;
    }
    return VideoWindow::tr("Track %1").arg(track.id);
}

QList<QByteArray> SubtitleFilesBeside(const QByteArray& clip)
{
    const qsizetype slash = clip.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray("./") : clip.left(slash + 1);
    const QByteArray name = clip.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray base = dot > 0 ? name.left(dot + 1) : name + '.';
    QList<QByteArray> found;
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr) {
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray candidate(entry->d_name);
        if (!candidate.startsWith(base)) {
            continue;
        }
        const QByteArray extension = candidate.mid(base.size()).toLower();
        if (extension != "srt" && extension != "ass" && extension != "ssa" && extension != "vtt" &&
            extension != "sub") {
            continue;
        }
        // A link to a subtitle file is followed; a folder, a pipe or a device never is.
        struct stat status = {};
        const QByteArray path = slash < 0 ? candidate : folder + candidate;
        if (::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode)) {
            found.append(path);
        }
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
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
    // Filled from the open file's tracks.
    subtitlesMenu_ = menu_->addMenu(tr("S&ubtitles"));
    audioTracksMenu_ = menu_->addMenu(tr("&Audio track"));
    showTracks();
}

void VideoWindow::showTracks()
{
    const auto fill = [this](QMenu* menu, const QList<MediaTrack>& tracks, bool offerOff,
                             void (VideoEngine::*choose)(int)) {
        qDeleteAll(menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
        menu->clear();
        auto* group = new QActionGroup(menu);
        const auto add = [this, menu, group, choose](const QString& name, int id, bool selected) {
            QAction* action = menu->addAction(name);
            action->setCheckable(true);
            action->setChecked(selected);
            action->setData(id);
            group->addAction(action);
            connect(action, &QAction::triggered, this, [this, choose, id] {
                if (engine_ && loaded_) {
                    ((*engine_).*choose)(id);
                }
            });
        };
        if (offerOff && !tracks.isEmpty()) {
            add(tr("Off"), 0, std::none_of(tracks.begin(), tracks.end(), [](const MediaTrack& track) {
                    return track.selected;
                }));
        }
        for (const MediaTrack& track : tracks) {
            add(TrackName(track), track.id, track.selected);
        }
        menu->setEnabled(!tracks.isEmpty());
    };
    fill(subtitlesMenu_, tracks_.subtitles, true, &VideoEngine::setSubtitleTrack);
    fill(audioTracksMenu_, tracks_.audio, false, &VideoEngine::setAudioTrack);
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

void VideoWindow::setFileName(const QByteArray& path, double startSeconds)
{
    fileName_ = path;
    format_ = {};
    duration_ = 0.0;
    const double start = std::isfinite(startSeconds) ? qMax(0.0, startSeconds) : 0.0;
    position_ = path.isEmpty() ? 0.0 : start;
    atEnd_ = false;
    engineAtEnd_ = false;
    seekedToEnd_ = false;
    loaded_ = false;
    tracks_ = {};
    showTracks();
    setPlaying(false);
    updatePictureMoving();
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
    engine_->open(absolute, start, SubtitleFilesBeside(absolute));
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
    const int before = settings_.volume;
    const int restored = volumeBeforeMute_;
    settings_.volume = qBound(0, volume, 1000);
    if (settings_.volume == 0 && before > 0) {
        volumeBeforeMute_ = before;
    }
    // The menu ticks the volume it offers, or none when the keys have set another.
    if (volumeChoices_ != nullptr) {
        for (QAction* choice : volumeChoices_->actions()) {
            choice->setChecked(choice->data().toInt() == settings_.volume);
        }
    }
    if (engine_) {
        engine_->setVolume(settings_.volume);
    }
    if (settings_.volume != before || volumeBeforeMute_ != restored) {
        Q_EMIT volumeChanged(isMuted() ? volumeBeforeMute_ : settings_.volume, isMuted());
    }
}

void VideoWindow::stepVolume(int steps)
{
    setVolume(settings_.volume + steps * kVolumeStep);
}

void VideoWindow::setMuted(bool muted)
{
    if (muted == isMuted()) {
        return;
    }
    setVolume(muted ? 0 : (volumeBeforeMute_ > 0 ? volumeBeforeMute_ : 1000));
}

void VideoWindow::toggleMute()
{
    setMuted(!isMuted());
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
    // Only from the very end does play start again from the beginning.
    if (atEnd_) {
        seekTo(0.0);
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

bool VideoWindow::canSeek() const
{
    return engine_ && !fileName_.isEmpty() && loaded_;
}

// A seek at or past the end goes to the last picture, where the clip has ended; one to
// anywhere before it leaves the end at once, so that play goes on from there.
void VideoWindow::seekTo(double seconds)
{
    if (!canSeek() || std::isnan(seconds)) {
        return;
    }
    position_ = duration_ > 0.0 ? qBound(0.0, seconds, duration_) : qMax(0.0, seconds);
    // Paused on the last picture, the engine never says it has reached the end.
    const bool toTheEnd = duration_ > 0.0 && position_ >= duration_;
    engine_->seek(position_);
    setAtEnd(toTheEnd && engineAtEnd_, toTheEnd);
    refreshPositionBar();
}

void VideoWindow::seekRelative(double seconds)
{
    if (!canSeek() || !std::isfinite(seconds)) {
        return;
    }
    const double target = position_ + seconds;
    if (target <= 0.0 || (duration_ > 0.0 && target >= duration_)) {
        seekTo(target);
        return;
    }
    // Relative, so that seeks in a row add up from where each one lands.
    position_ = target;
    engine_->seekBy(seconds);
    setAtEnd(false, false);
    refreshPositionBar();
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
    updatePictureMoving();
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

void VideoWindow::updatePictureMoving()
{
    const bool moving = playing_ && !atEnd_ && !format_.display.isEmpty() && !format_.still;
    if (moving != pictureMoving_) {
        pictureMoving_ = moving;
        Q_EMIT pictureMovingChanged(moving);
    }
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
    // The time takes the room its longest text needs; where that would leave the
    // position bar too little travel, the elapsed time alone, and then nothing.
    int timeWidth = 0;
    elapsedOnly_ = false;
    if (chromeVisible_ && loaded_) {
        const QFontMetrics metrics = timeLabel_->fontMetrics();
        // Without a length, room for hours played.
        const QString longest = duration_ > 0.0 ? PlayTimeText(duration_, duration_) : PlayTimeText(35999, 0);
        const int full = metrics.horizontalAdvance(longest) + bar / 2;
        const int elapsed = metrics.horizontalAdvance(longest.section(QStringLiteral(" / "), 0, 0)) + bar / 2;
        const int handle = positionBar_->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, positionBar_);
        const int room = width() - 2 * bar - handle;
        if (room - full >= kLeastTravel) {
            timeWidth = full;
        } else if (room - elapsed >= kLeastTravel) {
            timeWidth = elapsed;
            elapsedOnly_ = true;
        }
    }
    const bool timeShown = timeWidth > 0;
    playButton_->setGeometry(0, barTop, bar, bar);
    menuButton_->setGeometry(qMax(bar, width() - bar), barTop, bar, bar);
    timeLabel_->setGeometry(qMax(bar, width() - bar - timeWidth), barTop, timeWidth, bar);
    positionBar_->setGeometry(bar, barTop, qMax(0, width() - 2 * bar - timeWidth), bar);
    for (QWidget* part : {static_cast<QWidget*>(playButton_), static_cast<QWidget*>(positionBar_),
                          static_cast<QWidget*>(menuButton_)}) {
        part->setVisible(chromeVisible_);
    }
    timeLabel_->setVisible(timeShown);
    refreshTime();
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
    // At the end the whole length has been played, whatever the last picture's time.
    const double played = atEnd_ && duration_ > 0.0 ? qMax(position_, duration_) : position_;
    const QStringList parts = PlayTimeText(played, duration_).split(QStringLiteral(" / "));
    timeLabel_->setText(elapsedOnly_ ? parts.constFirst() : parts.join(QStringLiteral(" / ")));
    timeLabel_->setAccessibleName(parts.size() > 1
                                      ? tr("Time played: %1 of %2").arg(parts.constFirst(), parts.constLast())
                                      : tr("Time played: %1").arg(parts.constFirst()));
}

void VideoWindow::engineFileLoaded(const VideoFormat& format, double duration)
{
    format_ = format;
    duration_ = std::isfinite(duration) ? qMax(0.0, duration) : 0.0;
    loaded_ = true;
    positionBar_->setRange(0, static_cast<int>(qBound(0.0, duration_, 1e6) * 1000.0));
    positionBar_->setEnabled(duration_ > 0.0);
    playButton_->setEnabled(true);
    refreshPositionBar();
    fitToFrame();
    updatePictureMoving();
    Q_EMIT fileLoaded(format_.display);
}

void VideoWindow::engineFormatChanged(const VideoFormat& format)
{
    format_ = format;
    fitToFrame();
    updatePictureMoving();
}

void VideoWindow::engineFailed(const QString& reason)
{
    const QString file = shownName_ ? shownName_(fileName_) : QFile::decodeName(fileName_);
    fileName_.clear();
    format_ = {};
    duration_ = 0.0;
    position_ = 0.0;
    atEnd_ = false;
    engineAtEnd_ = false;
    seekedToEnd_ = false;
    loaded_ = false;
    tracks_ = {};
    showTracks();
    setPlaying(false);
    updatePictureMoving();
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

void VideoWindow::engineDurationChanged(double duration)
{
    duration_ = std::isfinite(duration) ? qMax(0.0, duration) : 0.0;
    positionBar_->setRange(0, static_cast<int>(qBound(0.0, duration_, 1e6) * 1000.0));
    positionBar_->setEnabled(duration_ > 0.0);
    layoutParts();
    refreshPositionBar();
}

void VideoWindow::engineSeeked(double seconds)
{
    position_ = seconds;
    refreshPositionBar();
    Q_EMIT seeked(seconds);
}

void VideoWindow::enginePausedChanged(bool paused)
{
    setPlaying(!paused && !fileName_.isEmpty());
}

void VideoWindow::engineAtEndChanged(bool atEnd)
{
    setAtEnd(atEnd, seekedToEnd_);
}

void VideoWindow::setAtEnd(bool engineAtEnd, bool seekedToEnd)
{
    engineAtEnd_ = engineAtEnd;
    seekedToEnd_ = seekedToEnd;
    const bool atEnd = engineAtEnd || seekedToEnd;
    if (atEnd == atEnd_) {
        return;
    }
    atEnd_ = atEnd;
    updatePictureMoving();
    refreshPositionBar();
    if (atEnd) {
        stop();
        Q_EMIT endReached();
    }
}

void VideoWindow::engineTracksChanged(const MediaTracks& tracks)
{
    tracks_ = tracks;
    showTracks();
}
