// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "player/clipplaces.h"

#include "base/globals.h"
#include "base/seams.h"
#include "controls/videowindow.h"

#include <QDir>
#include <QTimer>

#include <cstdlib>

namespace {

static_assert(ClipChoices::kEngineTrack == VideoWindow::kTrackOfTheFile);

// The one whose places the process keeps should it end without closing its window.
ClipPlaces* live = nullptr;

} // namespace

ClipPlaces::ClipPlaces(VideoWindow* video, QObject* parent)
    : QObject(parent)
    , video_(video)
    , keeper_(new QTimer(this))
{
    keeper_->setInterval(kKeepEveryMs);
    connect(keeper_, &QTimer::timeout, this, [this] { keep(Tell::Now); });
    connect(video_, &VideoWindow::playingChanged, this, [this](bool playing) {
        if (playing) {
            keeper_->start();
            return;
        }
        keeper_->stop();
        // A pause is a place the viewer may come back to.
        keep(Tell::Later);
    });
    // The length is known from the load on; the end makes the clip watched at once.
    // Noted now, written with the next save.
    connect(video_, &VideoWindow::fileLoaded, this, [this] {
        if (read_) {
            NoteLength(resume_.points, video_->fileName(), video_->duration());
            Q_EMIT changed();
        }
    });
    connect(video_, &VideoWindow::endReached, this, [this] { keep(Tell::Later, true); });
}

ClipPlaces::~ClipPlaces()
{
    if (live == this) {
        live = nullptr;
    }
}

void ClipPlaces::read()
{
    resume_.read();
    read_ = true;
    video_->setVolume(resume_.points.volume);
    video_->setMuted(resume_.points.muted);
    // A lost display ends the process from inside the toolkit with exit(): no window is
    // closed then, but the handlers registered here still run.
    static const bool registered = std::atexit(&ClipPlaces::keepAtExit) == 0;
    if (registered) {
        live = this;
    }
}

double ClipPlaces::openingPosition(const QByteArray& file) const
{
    return ResumePosition(resume_.points, file);
}

void ClipPlaces::restoreChoices(const QByteArray& file) const
{
    const ClipChoices choices = ResumeChoices(resume_.points, file);
    video_->restoreChoices(choices.audioTrack, choices.subtitleTrack, choices.subtitleDelay,
                           choices.audioDelay);
}

void ClipPlaces::leave()
{
    keep(Tell::Later);
}

void ClipPlaces::setPlaysNextAtEnd(bool on)
{
    resume_.points.playNextAtEnd = on;
    keep(Tell::Later);
}

void ClipPlaces::markWatched(const QByteArray& file, bool watched)
{
    if (!read_) {
        return;
    }
    MarkWatched(resume_.points, file, watched);
    save(Tell::Later);
}

void ClipPlaces::leaveForGood()
{
    keep(Tell::Now);
}

void ClipPlaces::keep(Tell tell, bool finished)
{
    if (!read_) {
        return;
    }
    // A clip not loaded yet, or one that could not be played, has no place to keep,
    // and the place it had stays, and its choices. Left near its start or played to its
    // end, a clip keeps its choices and opens from the start with them.
    const QByteArray file = video_->fileName();
    if (!file.isEmpty() && video_->duration() > 0.0) {
        const ClipChoices choices{video_->chosenAudioTrack(), video_->chosenSubtitleTrack(),
                                  video_->subtitleDelay(), video_->audioDelay()};
        LeaveClip(resume_.points, file, video_->keptPlace(), video_->duration(), choices, finished);
    }
    resume_.points.volume = video_->unmutedVolume();
    resume_.points.muted = video_->isMuted();
    save(tell);
}

void ClipPlaces::save(Tell tell)
{
    QString error;
    const bool saved = resume_.save(&error);
    if (tell != Tell::Never) {
        Q_EMIT changed();
    }
    if (saved || tell == Tell::Never || told_) {
        return;
    }
    // Once a run: the places stay in memory and are tried again at each save.
    told_ = true;
    const QString text = QStringLiteral("Where clips were left cannot be kept in %1:\n%2\n\n"
                                        "They open from their start next time.")
                             .arg(QDir::toNativeSeparators(ResumePointsPath()), error);
    if (tell == Tell::Now) {
        Messages().warning(video_->window(), gMessageCaption, text);
        return;
    }
    QTimer::singleShot(0, this,
                       [this, text] { Messages().warning(video_->window(), gMessageCaption, text); });
}

void ClipPlaces::keepAtExit()
{
    // Only what the window already knows is read: nothing here waits on the engine, and
    // nobody is left to answer a message.
    if (live != nullptr) {
        live->keep(Tell::Never);
        live = nullptr;
    }
}
