// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the engine tells the video window, and what the window makes of it.

#include "controls/playbar.h"
#include "controls/positionpreview.h"
#include "controls/videosurface.h"
#include "controls/videowindow.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <cmath>

// Turns the engine's reports into the window's state, the play bar's display and signals. The
// format decides the control's size, whether a picture counts as moving and what the preview
// opens. Reports of the end meet the window's own seeks in setAtEnd, and a failure returns the
// window to having no file.
void VideoWindow::engineFileLoaded(const VideoFormat& format, double duration)
{
    format_ = format;
    // An infinite, NaN or negative length becomes 0, which leaves the position bar unseekable.
    duration_ = std::isfinite(duration) ? qMax(0.0, duration) : 0.0;
    loaded_ = true;
    // The engine starts each file on time.
    if (subtitleDelay_ != 0.0 || audioDelay_ != 0.0) {
        engine_->setDelays(subtitleDelay_, audioDelay_);
    }
    playBar_->setDuration(duration_);
    playBar_->setSeekable(duration_ > 0.0);
    playBar_->setPlayEnabled(true);
    playBar_->setTimeKnown(true);
    refreshPositionBar();
    // Sized before fileLoaded goes out, so its receivers find the new size.
    fitToFrame();
    updatePictureMoving();
    refreshPreview();
    Q_EMIT fileLoaded(format_.display);
}

void VideoWindow::engineFormatChanged(const VideoFormat& format)
{
    format_ = format;
    fitToFrame();
    updatePictureMoving();
    refreshPreview();
}

void VideoWindow::refreshPreview()
{
    // Sound alone, or a single picture, has nothing to preview.
    preview_->setClip(format_.display.isEmpty() || format_.still ? QByteArray() : openedPath_);
}

void VideoWindow::engineFailed(const QString& reason)
{
    // Taken now, because the name is cleared next and the message is shown later.
    const QString file = shownName_ ? shownName_(fileName_) : QFile::decodeName(fileName_);
    fileName_.clear();
    forgetFile(0.0);
    // A look at the very first clip can fail before any engine exists.
    if (engine_) {
        engine_->close();
    }
    fitToFrame();
    Q_EMIT failed(reason);
    // Told after the engine's event has been handled, so the message box's own event
    // loop does not run inside the engine's call.
    QTimer::singleShot(0, this, [this, file, reason] {
        if (notice_) {
            notice_(window(),
                    QStringLiteral("%1 cannot be played:\n%2").arg(QDir::toNativeSeparators(file), reason));
        }
    });
}

void VideoWindow::engineFrameReady()
{
    surface_->frameReady();
}

void VideoWindow::enginePositionChanged(double seconds)
{
    position_ = seconds;
    // While playing, the timer redraws the bar at its own period instead of at each report.
    if (!positionTimer_->isActive()) {
        refreshPositionBar();
    }
}

void VideoWindow::engineDurationChanged(double duration)
{
    duration_ = std::isfinite(duration) ? qMax(0.0, duration) : 0.0;
    playBar_->setDuration(duration_);
    playBar_->setSeekable(duration_ > 0.0);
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
    // An unpaused engine without a file name does not count as playing.
    setPlaying(!paused && !fileName_.isEmpty());
}

void VideoWindow::engineAtEndChanged(bool atEnd)
{
    // Only the engine's half changes; an end reached by seeking stays.
    setAtEnd(atEnd, seekedToEnd_);
}

void VideoWindow::setAtEnd(bool engineAtEnd, bool seekedToEnd)
{
    engineAtEnd_ = engineAtEnd;
    seekedToEnd_ = seekedToEnd;
    // After a seek to 60 s in a 60 s clip, seekedToEnd alone holds the end, even if the engine
    // reports false.
    const bool atEnd = engineAtEnd || seekedToEnd;
    // When the second cause joins the first, endReached is not sent again.
    if (atEnd == atEnd_) {
        return;
    }
    atEnd_ = atEnd;
    updatePictureMoving();
    refreshPositionBar();
    if (atEnd) {
        pause();
        Q_EMIT endReached();
    }
}

void VideoWindow::engineTracksChanged(const MediaTracks& tracks)
{
    tracks_ = tracks;
    playBar_->setTracks(tracks_);
    if (loaded_ && tracksToRestore_) {
        chooseRestoredTracks();
    }
}
