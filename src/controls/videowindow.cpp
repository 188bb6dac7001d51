// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/videowindow.h"

#include "controls/cliplook.h"
#include "controls/picturefit.h"
#include "controls/positionpreview.h"
#include "controls/twips.h"
#include "controls/videosurface.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>

#include <cmath>

namespace {

// The play bar is as tall as the window designed without a file, and the window
// without a picture is as wide as it was designed.
constexpr int kPlayBarTwips = 345;
constexpr int kDesignWidthTwips = 3255;
// A volume key moves the volume by a tenth of the full 1000.
constexpr int kVolumeStep = 100;
// How long the file system is given to say whether a clip is there.
constexpr int kLookPatienceMs = 2000;

} // namespace

VideoWindow::VideoWindow(QWidget* parent)
    : QWidget(parent)
    , surface_(new VideoSurface(this))
    , playBar_(new PlayBar({settings_.volume, settings_.speed, settings_.zoom}, this))
    , positionTimer_(new QTimer(this))
    , preview_(new PositionPreview(playBar_->positionBar()))
{
    surface_->setObjectName(QStringLiteral("surface"));
    surface_->setOnShown([this] { Q_EMIT framePainted(); });
    surface_->hide();
    connectPlayBar();

    positionTimer_->setInterval(settings_.positionPeriod);
    connect(positionTimer_, &QTimer::timeout, this, &VideoWindow::refreshPositionBar);

    resize(widthWithoutPicture(), playBarHeight());
}

void VideoWindow::connectPlayBar()
{
    connect(playBar_, &PlayBar::playRequested, this, &VideoWindow::play);
    connect(playBar_, &PlayBar::stopRequested, this, &VideoWindow::pause);
    connect(playBar_, &PlayBar::seekRequested, this, &VideoWindow::seekTo);
    connect(playBar_, &PlayBar::seekByRequested, this, &VideoWindow::seekRelative);
    connect(playBar_, &PlayBar::volumeChosen, this, &VideoWindow::setVolume);
    connect(playBar_, &PlayBar::speedChosen, this, &VideoWindow::setSpeed);
    connect(playBar_, &PlayBar::zoomChosen, this, &VideoWindow::setZoom);
    connect(playBar_, &PlayBar::chapterChosen, this, &VideoWindow::seekTo);
    connect(playBar_, &PlayBar::positionHovered, preview_, &PositionPreview::hoverAt);
    // A choice made in the menu of a file that is gone, or not yet open, is dropped.
    const auto ofTheFile = [this](void (VideoEngine::*choose)(int)) {
        return [this, choose](int id) {
            if (engine_ && loaded_) {
                (engine_.get()->*choose)(id);
            }
        };
    };
    connect(playBar_, &PlayBar::audioTrackChosen, this, ofTheFile(&VideoEngine::setAudioTrack));
    connect(playBar_, &PlayBar::subtitleTrackChosen, this, ofTheFile(&VideoEngine::setSubtitleTrack));
    // What the viewer chose is kept with the file.
    connect(playBar_, &PlayBar::audioTrackChosen, this,
            [this](int id) { audioChoice_ = loaded_ ? id : audioChoice_; });
    connect(playBar_, &PlayBar::subtitleTrackChosen, this,
            [this](int id) { subtitleChoice_ = loaded_ ? id : subtitleChoice_; });
}

VideoWindow::~VideoWindow()
{
    // The render thread lets go of the engine before it goes.
    if (engine_) {
        engine_->setFrameWake({});
        surface_->setEngine(nullptr);
    }
}

int VideoWindow::playBarHeight() const
{
    return Twips(kPlayBarTwips);
}

int VideoWindow::widthWithoutPicture()
{
    return Twips(kDesignWidthTwips);
}

QImage VideoWindow::picture() const
{
    return surface_->image();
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
            notice_(window(), QStringLiteral("The video engine could not be started:\n%1").arg(error));
        }
        return false;
    }
    surface_->setEngine(engine_.get());
    engine_->setFrameWake([surface = surface_] { surface->frameReady(); });
    engine_->setVolume(settings_.volume);
    engine_->setSpeed(settings_.speed);
    engine_->setSubtitleScale(subtitleSize_ / 100.0);
    return true;
}

void VideoWindow::setFileName(const QByteArray& path, double startSeconds)
{
    fileName_ = path;
    const double start = std::isfinite(startSeconds) ? qMax(0.0, startSeconds) : 0.0;
    forgetFile(path.isEmpty() ? 0.0 : start);
    surface_->clear();
    playBar_->setDuration(0.0);
    playBar_->setPosition(position_, false);
    layoutParts();
    if (path.isEmpty()) {
        ++looks_;
        if (engine_) {
            engine_->close();
        }
        fitToFrame();
        return;
    }
    // A relative name is made absolute on its bytes, so nothing is decoded on the way.
    QByteArray absolute = path;
    if (!absolute.startsWith('/')) {
        absolute = QFile::encodeName(QDir::currentPath()) + '/' + path;
    }
    // The last clip stays quiet while the file system is asked about this one.
    if (engine_) {
        engine_->setPaused(true);
    }
    const quint64 look = ++looks_;
    LookAtClipLater(this, absolute, kLookPatienceMs, [this, look, absolute, start](const ClipLook& seen) {
        // Another file has been asked for since.
        if (look != looks_) {
            return;
        }
        if (seen.kind != ClipLook::Kind::Playable) {
            engineFailed(seen.problem());
            return;
        }
        if (!ensureEngine()) {
            return;
        }
        // The control keeps its size until this file's outcome is known, so that the
        // window does not collapse and grow back between two clips.
        openedPath_ = absolute;
        engine_->open(absolute, start, seen.subtitles);
    });
}

void VideoWindow::forgetFile(double position)
{
    format_ = {};
    openedPath_.clear();
    preview_->setClip({});
    subtitleDelay_ = audioDelay_ = 0.0;
    audioChoice_ = subtitleChoice_ = kTrackOfTheFile;
    tracksToRestore_ = false;
    duration_ = 0.0;
    position_ = position;
    placeBeforeLastPicture_.reset();
    atEnd_ = false;
    engineAtEnd_ = false;
    seekedToEnd_ = false;
    loaded_ = false;
    tracks_ = {};
    fileTitle_.clear();
    playBar_->setTracks(tracks_);
    setPlaying(false);
    updatePictureMoving();
    playBar_->setPlayEnabled(false);
    playBar_->setSeekable(false);
    playBar_->setTimeKnown(false);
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
    playBar_->setVolume(settings_.volume);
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

void VideoWindow::stepDelays(int subtitleSteps, int audioSteps)
{
    // Counted in whole tenths, so that steps there and back come out even.
    subtitleDelay_ = std::round(subtitleDelay_ * 10.0 + subtitleSteps) / 10.0;
    audioDelay_ = std::round(audioDelay_ * 10.0 + audioSteps) / 10.0;
    if (engine_ && loaded_) {
        engine_->setDelays(subtitleDelay_, audioDelay_);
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

void VideoWindow::pause()
{
    if (engine_) {
        engine_->setPaused(true);
    }
}

void VideoWindow::togglePlay()
{
    playing_ ? pause() : play();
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
    placeBeforeLastPicture_.reset();
    // Paused on the last picture, the engine never says it has reached the end.
    const bool toTheEnd = duration_ > 0.0 && position_ >= duration_;
    engine_->seek(position_);
    setAtEnd(toTheEnd && engineAtEnd_, toTheEnd);
    refreshPositionBar();
}

void VideoWindow::seekToLastPicture()
{
    if (!canSeek() || duration_ <= 0.0) {
        return;
    }
    placeBeforeLastPicture_ = keptPlace();
    pause();
    // Paused there, the engine does not reach the end: the clip has not ended.
    position_ = duration_;
    engine_->seek(duration_);
    setAtEnd(false, false);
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
    placeBeforeLastPicture_.reset();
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
    playBar_->setPlaying(playing_);
    updatePictureMoving();
    if (playing_) {
        placeBeforeLastPicture_.reset();
        positionTimer_->start();
    } else {
        positionTimer_->stop();
        refreshPositionBar();
    }
    Q_EMIT playingChanged(playing_);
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
    // Filling takes its shape from the clip itself: the fitted size is rounded, and its
    // shape scaled up to the screen would come out a pixel short (1919 x 1080), which
    // resamples every frame.
    surface_->setPicture(filling_ ? format_.display : picture_, format_.rotation);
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
    if (engine_ && surface_->isVisible() && !surface_->hasPicture()) {
        surface_->renderAgain();
    }
}

void VideoWindow::layoutParts()
{
    const int bar = playBarHeight();
    const int barTop = qMax(0, height() - bar);
    // Filling, the play bar lies over the picture's lowest band when it shows.
    surface_->setGeometry(0, 0, width(), filling_ || !chromeVisible_ ? height() : barTop);
    playBar_->setGeometry(0, barTop, width(), bar);
    playBar_->setVisible(chromeVisible_);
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
}

void VideoWindow::refreshPositionBar()
{
    playBar_->setPosition(position_, atEnd_);
}
