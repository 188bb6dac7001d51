// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/mpv/mpvengine.h"

#include "controls/mpv/mpvlog.h"
#include "controls/mpv/mpvnodes.h"
#include "controls/mpv/mpvoptions.h"
#include "controls/mpv/mpvproperties.h"
#include "controls/mpv/mpvreplies.h"
#include "controls/mpv/workerthreads.h"

#include <QImage>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// A seek without a picture (sound alone) lands when libmpv says it has, after this.
constexpr int kLandingWaitMs = 150;
// libmpv stops here once a file is open, before its decoders are made.
constexpr uint64_t kHookPreloaded = 1;

} // namespace

MpvEngine::~MpvEngine()
{
    // The render context goes before its handle.
    renderer_.destroy();
    if (mpv_ != nullptr) {
        mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
        mpv_terminate_destroy(mpv_);
    }
}

bool MpvEngine::initialise(QString* error)
{
    mpv_ = CreateCore();
    if (mpv_ == nullptr) {
        *error = QStringLiteral("libmpv could not be created");
        return false;
    }
    if (!SetEngineOptions(mpv_, EmbeddedPlayerOptions(), error)) {
        return false;
    }
    if (const int status = mpv_initialize(mpv_); status < 0) {
        *error = QString::fromUtf8(mpv_error_string(status));
        return false;
    }
    ObserveProperties(mpv_);
    mpv_hook_add(mpv_, kHookPreloaded, "on_preloaded", 0);
    if (const char* level = LogLevelWanted()) {
        mpv_request_log_messages(mpv_, level);
    }

    if (!renderer_.create(mpv_, &MpvEngine::onRenderUpdate, this, error)) {
        return false;
    }
    mpv_set_wakeup_callback(mpv_, &MpvEngine::onWakeup, this);
    return true;
}

void MpvEngine::open(const QByteArray& path, double start, const QList<QByteArray>& subtitleFiles)
{
    const QByteArray options = FileOptions(start, subtitleFiles);
    // Always an absolute local path: the engine never takes it for a URL,
    // a protocol or an option.
    const char* command[] = {"loadfile", path.constData(), "replace", options.constData(), nullptr};
    // Queued before the load, and carried out in that order; each file starts with its
    // subtitles and sound as it was made.
    int pause = 1;
    mpv_set_property_async(mpv_, 0, mpvname::kPause, MPV_FORMAT_FLAG, &pause);
    setDelays(0.0, 0.0);
    current_ = {};
    current_.path = path;
    renderer_.forgetFrame();
    mpv_node result{};
    if (const int status = mpv_command_ret(mpv_, command, &result); status < 0) {
        // Told from the event loop, as every other outcome is.
        const QString reason = QString::fromUtf8(mpv_error_string(status));
        const quint64 request = ++requests_;
        QMetaObject::invokeMethod(
            this,
            [this, request, reason] {
                if (request == requests_) {
                    listener_->engineFailed(reason);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    ++requests_;
    seeksSent_ = 0;
    seeksQueued_ = 0;
    seekRetries_ = 0;
    landing_ = false;
    position_ = start;
    seekTarget_ = start;
    startToCheck_ = start > 0.0 && std::isfinite(start);
    setDemuxerOffset(0.0);
    current_.playlistId = PlaylistEntryId(result);
    mpv_free_node_contents(&result);
}

void MpvEngine::close()
{
    ++requests_;
    current_ = {};
    renderer_.forgetFrame();
    const char* command[] = {"stop", nullptr};
    mpv_command_async(mpv_, 0, command);
}

void MpvEngine::setPaused(bool paused)
{
    int flag = paused ? 1 : 0;
    mpv_set_property_async(mpv_, 0, mpvname::kPause, MPV_FORMAT_FLAG, &flag);
}

void MpvEngine::seek(double seconds)
{
    startToCheck_ = false;
    seekTarget_ = seconds;
    sendSeek(seconds, "absolute+exact");
}

void MpvEngine::seekBy(double seconds)
{
    startToCheck_ = false;
    seekTarget_ = (seeking() ? seekTarget_ : position_) + seconds;
    sendSeek(seconds, "relative+exact");
}

void MpvEngine::setVolume(int volume)
{
    double value = volume / 10.0;
    mpv_set_property_async(mpv_, 0, "volume", MPV_FORMAT_DOUBLE, &value);
}

void MpvEngine::setSpeed(int speed)
{
    double value = speed / 1000.0;
    mpv_set_property_async(mpv_, 0, "speed", MPV_FORMAT_DOUBLE, &value);
}

void MpvEngine::showText(const QString& text)
{
    // Shown whatever the on-screen level, which keeps libmpv's own messages off.
    const QByteArray line = text.toUtf8();
    const char* command[] = {"show-text", line.constData(), "1000", "0", nullptr};
    mpv_command_async(mpv_, 0, command);
}

void MpvEngine::stepFrame(int direction)
{
    // A step asked for while a seek is under way would be lost in it, and the picture
    // left playing.
    if (seeking()) {
        return;
    }
    const char* command[] = {direction > 0 ? "frame-step" : "frame-back-step", nullptr};
    mpv_command_async(mpv_, 0, command);
}

void MpvEngine::setDelays(double subtitles, double audio)
{
    mpv_set_property_async(mpv_, 0, "sub-delay", MPV_FORMAT_DOUBLE, &subtitles);
    mpv_set_property_async(mpv_, 0, "audio-delay", MPV_FORMAT_DOUBLE, &audio);
}

void MpvEngine::setSubtitleScale(double scale)
{
    mpv_set_property_async(mpv_, 0, "sub-scale", MPV_FORMAT_DOUBLE, &scale);
}

void MpvEngine::setFrameWake(std::function<void()> wake)
{
    const std::lock_guard lock(wakeLock_);
    wake_ = std::move(wake);
    if (wake_ && frameWaiting_) {
        frameWaiting_ = false;
        wake_();
    }
}

bool MpvEngine::takeFrame(QImage* target)
{
    if (!renderer_.takeFrame(target)) {
        return false;
    }
    // The position reads a seek's landing once its picture is on the screen: a frame
    // taken after the restart was heard. The restart's own frame is counted before it
    // is rendered, and so before libmpv tells the restart, which waits for that render:
    // a step asked for at a landing told as soon as that is lost in libmpv's restart.
    const quint64 taken = renderer_.framesTaken();
    QMetaObject::invokeMethod(
        this,
        [this, taken] {
            if (taken > framesAtRestart_) {
                askLanding();
            }
        },
        Qt::QueuedConnection);
    return target != nullptr;
}

bool MpvEngine::render(QImage& target)
{
    return renderer_.render(target);
}

void MpvEngine::takePicture(std::function<void(QImage)> done)
{
    if (!current_.loaded) {
        done({});
        return;
    }
    pictures_.ask(mpv_, current_.rotation, std::move(done));
}

void MpvEngine::onWakeup(void* context)
{
    auto* self = static_cast<MpvEngine*>(context);
    QMetaObject::invokeMethod(
        self, [self] { self->drainEvents(); }, Qt::QueuedConnection);
}

void MpvEngine::onRenderUpdate(void* context)
{
    auto* self = static_cast<MpvEngine*>(context);
    const std::lock_guard lock(self->wakeLock_);
    if (self->wake_) {
        self->wake_();
    } else {
        self->frameWaiting_ = true;
    }
}

void MpvEngine::sendSeek(double seconds, const char* how)
{
    if (current_.playlistId == 0 || !std::isfinite(seconds)) {
        return;
    }
    const QByteArray amount = QByteArray::number(seconds, 'f', 3);
    const char* command[] = {"seek", amount.constData(), how, nullptr};
    if (mpv_command_async(mpv_, ReplyId(current_.playlistId, kReplySeekQueued), command) >= 0) {
        ++seeksSent_;
    }
}

void MpvEngine::setDemuxerOffset(double seconds)
{
    if (seconds != demuxerOffset_) {
        demuxerOffset_ = seconds;
        mpv_set_property_async(mpv_, 0, "hr-seek-demuxer-offset", MPV_FORMAT_DOUBLE, &seconds);
    }
}

bool MpvEngine::retriedOvershoot(double landed)
{
    constexpr double kOvershoot = 0.5;
    constexpr int kRetries = 3;
    if (landed - seekTarget_ <= kOvershoot || seekRetries_ >= kRetries || !std::isfinite(seekTarget_)) {
        seekRetries_ = 0;
        return false;
    }
    ++seekRetries_;
    setDemuxerOffset(std::min(demuxerOffset_ + (landed - seekTarget_) * 2.0, 60.0));
    sendSeek(seekTarget_, "absolute+exact");
    return true;
}

void MpvEngine::setTrack(const char* property, int id)
{
    const QByteArray value = id > 0 ? QByteArray::number(id) : QByteArray("no");
    const char* text = value.constData();
    mpv_set_property_async(mpv_, 0, property, MPV_FORMAT_STRING, &text);
}

void MpvEngine::askLanding()
{
    if (landing_ && !seeking()) {
        landing_ = false;
        mpv_get_property_async(mpv_, ReplyId(current_.playlistId, kReplySeekLanded), mpvname::kTimePos,
                               MPV_FORMAT_DOUBLE);
    }
}

void MpvEngine::drainEvents()
{
    while (mpv_ != nullptr) {
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event->event_id == MPV_EVENT_NONE) {
            break;
        }
        handle(*event);
    }
}

void MpvEngine::handle(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_START_FILE:
        current_.started = isCurrent(static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id);
        current_.decoded = {};
        break;
    case MPV_EVENT_FILE_LOADED:
        // Follows the START_FILE of the same entry.
        if (!current_.started || current_.opened) {
            break;
        }
        current_.opened = true;
        mpv_get_property_async(mpv_, ReplyId(current_.playlistId, kReplyVideoTrack), "current-tracks/video",
                               MPV_FORMAT_NODE);
        mpv_get_property_async(mpv_, ReplyId(current_.playlistId, kReplyTrackList), mpvname::kTrackList,
                               MPV_FORMAT_NODE);
        mpv_get_property_async(mpv_, ReplyId(current_.playlistId, kReplyTitle), "media-title",
                               MPV_FORMAT_STRING);
        mpv_get_property_async(mpv_, ReplyId(current_.playlistId, kReplyDuration), mpvname::kDuration,
                               MPV_FORMAT_DOUBLE);
        break;
    case MPV_EVENT_HOOK: {
        const auto* hook = static_cast<const mpv_event_hook*>(event.data);
        if (event.reply_userdata == kHookPreloaded) {
            // libmpv's core waits on this hook, not on a frame, so it answers at once.
            SetWorkerThreads(mpv_, QThread::idealThreadCount());
        }
        mpv_hook_continue(mpv_, hook->id);
        break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY: takeReply(event); break;
    case MPV_EVENT_COMMAND_REPLY:
        if (pictures_.take(event)) {
            break;
        }
        if (event.reply_userdata == ReplyId(current_.playlistId, kReplySeekQueued) && seeking()) {
            // A seek refused (nothing to seek in) never lands: it is not waited for.
            if (event.error < 0) {
                --seeksSent_;
            } else {
                ++seeksQueued_;
            }
        }
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        // Every seek sent has been taken up before this restart: the last has landed.
        // The first restart of a file opened at a start time is that start's landing.
        if ((startToCheck_ && !seeking()) || (current_.loaded && seeking() && seeksQueued_ == seeksSent_)) {
            startToCheck_ = false;
            seeksSent_ = 0;
            seeksQueued_ = 0;
            // The position reads the landing once its picture has been rendered: until
            // then it reads the target.
            landing_ = true;
            framesAtRestart_ = renderer_.framesTaken();
            QTimer::singleShot(kLandingWaitMs, this, [this, entry = current_.playlistId] {
                if (entry == current_.playlistId) {
                    askLanding();
                }
            });
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (!isCurrent(end->playlist_entry_id)) {
            break;
        }
        const bool opened = current_.opened;
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            current_ = {};
            listener_->engineFailed(QString::fromUtf8(mpv_error_string(end->error)));
        } else if (!opened && end->reason == MPV_END_FILE_REASON_EOF) {
            // Ended before it was ever loaded: nothing in it could be played.
            current_ = {};
            listener_->engineFailed(QStringLiteral("no audio or video data"));
        }
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: LogMessage(*static_cast<const mpv_event_log_message*>(event.data)); break;
    case MPV_EVENT_PROPERTY_CHANGE:
        handleProperty(*static_cast<const mpv_event_property*>(event.data), event.reply_userdata);
        break;
    default: break;
    }
}

void MpvEngine::takeTracks(MediaTracks tracks)
{
    // The track list knows no chapters: they come in a list of their own.
    tracks.chapters = current_.tracks.chapters;
    takeContents(tracks);
}

void MpvEngine::takeContents(const MediaTracks& tracks)
{
    if (tracks == current_.tracks) {
        return;
    }
    current_.tracks = tracks;
    if (current_.loaded) {
        listener_->engineTracksChanged(tracks);
    }
}

void MpvEngine::handleProperty(const mpv_event_property& property, uint64_t id)
{
    if (id == kAudioChoice || id == kSubtitleChoice) {
        if (current_.loaded) {
            mpv_get_property_async(mpv_, ReplyId(current_.playlistId, kReplyTrackList), mpvname::kTrackList,
                                   MPV_FORMAT_NODE);
        }
        return;
    }
    if (id == kVideoParams) {
        // The decoder's parameters, once the first picture is decoded.
        if (!current_.started) {
            return;
        }
        current_.decoded = {};
        if (property.format == MPV_FORMAT_NODE && property.data != nullptr) {
            const auto& params = *static_cast<const mpv_node*>(property.data);
            current_.decoded = QSize(PictureLength(NodeNumber(Find(params, "dw"), 0.0)),
                                     PictureLength(NodeNumber(Find(params, "dh"), 0.0)));
        }
        if (current_.loaded && !current_.format.display.isEmpty() && !current_.decoded.isEmpty()) {
            const VideoFormat format = MakeFormat(current_.decoded, current_.rotation, current_.still);
            if (format != current_.format) {
                current_.format = format;
                listener_->engineFormatChanged(format);
            }
        }
        return;
    }
    if (property.data == nullptr) {
        return;
    }
    switch (id) {
    // The position and the end belong to the file: an earlier file's are dropped.
    case kTimePos:
        if (current_.loaded && !seeking() && property.format == MPV_FORMAT_DOUBLE) {
            position_ = *static_cast<const double*>(property.data);
            listener_->enginePositionChanged(position_);
        }
        break;
    case kDuration:
        if (current_.loaded && property.format == MPV_FORMAT_DOUBLE) {
            const double duration = *static_cast<const double*>(property.data);
            if (duration != current_.duration) {
                current_.duration = duration;
                listener_->engineDurationChanged(duration);
            }
        }
        break;
    case kTrackList:
        // Before the load the list is asked for; after it, changes are passed on.
        if (current_.loaded && property.format == MPV_FORMAT_NODE) {
            takeTracks(TracksOf(*static_cast<const mpv_node*>(property.data)));
        }
        break;
    case kChapterList:
        if (current_.started && property.format == MPV_FORMAT_NODE) {
            MediaTracks contents = current_.tracks;
            contents.chapters = ChaptersOf(*static_cast<const mpv_node*>(property.data));
            takeContents(contents);
        }
        break;
    case kPause:
        if (property.format == MPV_FORMAT_FLAG) {
            listener_->enginePausedChanged(*static_cast<const int*>(property.data) != 0);
        }
        break;
    case kEofReached:
        if (current_.loaded && property.format == MPV_FORMAT_FLAG) {
            const bool atEnd = *static_cast<const int*>(property.data) != 0;
            if (atEnd != current_.atEnd) {
                current_.atEnd = atEnd;
                listener_->engineAtEndChanged(atEnd);
            }
        }
        break;
    default: break;
    }
}
