// The video engine on libmpv: plays local files and renders their frames into a
// QImage with libmpv's software renderer. libmpv calls back from its own threads;
// those callbacks only queue a call onto the GUI thread, where every mpv call is made.

#include "controls/videoengine.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QByteArray>
#include <QImage>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>

// libmpv's own messages, silent unless turned on, e.g. QT_LOGGING_RULES="flickbin.video.debug=true".
Q_LOGGING_CATEGORY(lcVideo, "flickbin.video", QtFatalMsg)

namespace {

enum ObservedProperty : uint64_t {
    kTimePos = 1,
    kPause,
    kEofReached,
    kVideoParams,
    kDuration,
    kTrackList,
    kAudioChoice,
    kSubtitleChoice
};

// The least severe libmpv message level that the logging category lets through, or
// nullptr when it lets none through.
const char* LogLevelWanted()
{
    if (lcVideo().isDebugEnabled()) {
        return "v";
    }
    if (lcVideo().isInfoEnabled()) {
        return "info";
    }
    if (lcVideo().isWarningEnabled()) {
        return "warn";
    }
    if (lcVideo().isCriticalEnabled()) {
        return "error";
    }
    return nullptr;
}

void LogMessage(const mpv_event_log_message& message)
{
    const QString text = QString::fromUtf8(message.text).trimmed();
    const char* prefix = message.prefix;
    switch (message.log_level) {
    case MPV_LOG_LEVEL_FATAL:
    case MPV_LOG_LEVEL_ERROR: qCCritical(lcVideo, "%s: %s", prefix, qUtf8Printable(text)); break;
    case MPV_LOG_LEVEL_WARN: qCWarning(lcVideo, "%s: %s", prefix, qUtf8Printable(text)); break;
    case MPV_LOG_LEVEL_INFO: qCInfo(lcVideo, "%s: %s", prefix, qUtf8Printable(text)); break;
    default: qCDebug(lcVideo, "%s: %s", prefix, qUtf8Printable(text)); break;
    }
}

// Every call on the GUI thread, which is also the thread that renders, is asynchronous
// while a file is opening but `loadfile` itself: libmpv's core may be waiting for a frame
// to be rendered, and a call that waited for the core would hold up both until libmpv
// gives up on the frame. `loadfile` waits because its answer names the file's entry
// before anything else is said of it; the frame still waiting is rendered just before.
// What is asked for comes back as a reply event, tagged with the file's entry and what
// was asked.
enum ReplyKind : uint64_t {
    kReplyTrack = 1,
    kReplyTracks,
    kReplyDuration,
    kReplySeekQueued,
    kReplySeekLanded
};
constexpr int kReplyKindBits = 4;
// A seek without a picture (sound alone) lands when libmpv says it has, after this.
constexpr int kLandingWaitMs = 150;

uint64_t ReplyId(int64_t entry, ReplyKind kind)
{
    return (static_cast<uint64_t>(entry) << kReplyKindBits) | kind;
}

const mpv_node* Find(const mpv_node& map, const char* key)
{
    if (map.format != MPV_FORMAT_NODE_MAP || map.u.list == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < map.u.list->num; ++i) {
        if (std::strcmp(map.u.list->keys[i], key) == 0) {
            return &map.u.list->values[i];
        }
    }
    return nullptr;
}

bool NodeFlag(const mpv_node* node)
{
    return node != nullptr && node->format == MPV_FORMAT_FLAG && node->u.flag != 0;
}

QString NodeText(const mpv_node* node)
{
    return node != nullptr && node->format == MPV_FORMAT_STRING ? QString::fromUtf8(node->u.string)
                                                                : QString();
}

double NodeNumber(const mpv_node* node, double fallback)
{
    if (node == nullptr) {
        return fallback;
    }
    if (node->format == MPV_FORMAT_INT64) {
        return static_cast<double>(node->u.int64);
    }
    if (node->format == MPV_FORMAT_DOUBLE) {
        return node->u.double_;
    }
    return fallback;
}

// A size libmpv reports, held to what a picture can sensibly be.
int PictureLength(double value)
{
    return static_cast<int>(qBound(0.0, value + 0.5, static_cast<double>(1 << 20)));
}

// The rotation a file asks for, as clockwise degrees of a quarter turn.
int QuarterTurn(int64_t degrees)
{
    const int64_t normal = ((degrees % 360) + 360) % 360;
    return static_cast<int>((normal + 45) / 90 % 4 * 90);
}

VideoFormat MakeFormat(QSize unturned, int rotation, bool still)
{
    if (unturned.isEmpty()) {
        return {};
    }
    return {rotation % 180 == 0 ? unturned : unturned.transposed(), rotation, still};
}

// The audio and subtitle tracks in libmpv's track list.
MediaTracks TracksOf(const mpv_node& list)
{
    MediaTracks tracks;
    if (list.format != MPV_FORMAT_NODE_ARRAY || list.u.list == nullptr) {
        return tracks;
    }
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node& entry = list.u.list->values[i];
        const QString type = NodeText(Find(entry, "type"));
        QList<MediaTrack>* kind = type == QLatin1String("audio") ? &tracks.audio
                                  : type == QLatin1String("sub") ? &tracks.subtitles
                                                                 : nullptr;
        if (kind == nullptr) {
            continue;
        }
        kind->append({static_cast<int>(NodeNumber(Find(entry, "id"), 0.0)), NodeText(Find(entry, "title")),
                      NodeText(Find(entry, "lang")), NodeFlag(Find(entry, "selected"))});
    }
    return tracks;
}

// A value for loadfile's per-file options, taken as it is whatever its bytes: libmpv's
// counted form "%length%value" needs no escaping.
QByteArray CountedValue(const QByteArray& value)
{
    return '%' + QByteArray::number(value.size()) + '%' + value;
}

// Threads for decoding, and for turning each frame into RGB: two where the machine has
// them. libavcodec's automatic count (one per core, up to 16) holds frames in every
// decoder thread, and the converter's (one per core) splits each frame into as many
// slices: on 15 cores that held half as much memory again and cost a third more CPU while
// playing, for a picture that is the same. Two still give a clip too heavy for one core
// twice the headroom.
QByteArray WorkerThreads()
{
    return QByteArray::number(std::clamp(QThread::idealThreadCount(), 1, 2));
}

class MpvEngine final : public QObject, public VideoEngine
{
public:
    explicit MpvEngine(VideoEngineListener* listener)
        : listener_(listener)
    {
    }

    MpvEngine(const MpvEngine&) = delete;
    MpvEngine& operator=(const MpvEngine&) = delete;

    ~MpvEngine() override
    {
        if (render_ != nullptr) {
            mpv_render_context_set_update_callback(render_, nullptr, nullptr);
            mpv_render_context_free(render_);
        }
        if (mpv_ != nullptr) {
            mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
            mpv_terminate_destroy(mpv_);
        }
    }

    // False, with the reason, when libmpv cannot be set up.
    bool initialise(QString* error)
    {
        // libmpv refuses to start unless numbers are formatted the C way.
        std::setlocale(LC_NUMERIC, "C");
        mpv_ = mpv_create();
        if (mpv_ == nullptr) {
            *error = QStringLiteral("libmpv could not be created");
            return false;
        }
        // An embedded player for files of unknown origin: none of the user's mpv
        // configuration, no scripts or downloaders, no key bindings or on-screen
        // controls of its own, and nothing a file refers to is followed.
        const QByteArray threads = WorkerThreads();
        const char* const kOptions[][2] = {
            {"config", "no"},
            {"terminal", "no"},
            {"msg-level", "all=no"},
            // libmpv's software renderer aborts the process on a picture it is asked
            // to turn (phone clips carry a rotation): it never turns one, the window does.
            {"video-rotate", "no"},
            {"load-scripts", "no"},
            {"ytdl", "no"},
            {"osc", "no"},
            {"load-stats-overlay", "no"},
            {"load-osd-console", "no"},
            {"load-auto-profiles", "no"},
            {"input-default-bindings", "no"},
            {"input-builtin-bindings", "no"},
            {"input-vo-keyboard", "no"},
            {"input-cursor", "no"},
            {"osd-level", "0"},
            {"access-references", "no"},
            // A file may still ask the demuxer to open more: a stream description
            // names network sockets, a playlist segments on servers. Only local
            // files may be opened that way.
            {"demuxer-lavf-o", "protocol_whitelist=file"},
            // libmpv looks for no file beside the clip; the subtitle files the window
            // finds there are added with the clip and, left to autoload-files' default,
            // shown as the file's own default track would be.
            {"sub-auto", "no"},
            {"audio-file-auto", "no"},
            {"cover-art-auto", "no"},
            {"resume-playback", "no"},
            {"save-position-on-quit", "no"},
            {"stop-screensaver", "no"},
            {"hwdec", "no"},
            {"vd-lavc-threads", threads.constData()},
            {"zimg-threads", threads.constData()},
            {"vo", "libmpv"},
            {"audio-fallback-to-null", "yes"},
            {"idle", "yes"},
            {"keep-open", "yes"},
            {"pause", "yes"},
        };
        for (const auto& option : kOptions) {
            // An option this libmpv does not know is no reason to refuse to play.
            mpv_set_option_string(mpv_, option[0], option[1]);
        }
        if (const int status = mpv_initialize(mpv_); status < 0) {
            *error = QString::fromUtf8(mpv_error_string(status));
            return false;
        }
        mpv_observe_property(mpv_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
        mpv_observe_property(mpv_, kPause, "pause", MPV_FORMAT_FLAG);
        mpv_observe_property(mpv_, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
        mpv_observe_property(mpv_, kVideoParams, "video-params", MPV_FORMAT_NODE);
        mpv_observe_property(mpv_, kDuration, "duration", MPV_FORMAT_DOUBLE);
        mpv_observe_property(mpv_, kTrackList, "track-list", MPV_FORMAT_NODE);
        // The track list is not told of every change of choice: turning subtitles off
        // changes only this.
        mpv_observe_property(mpv_, kAudioChoice, "aid", MPV_FORMAT_NONE);
        mpv_observe_property(mpv_, kSubtitleChoice, "sid", MPV_FORMAT_NONE);
        if (const char* level = LogLevelWanted()) {
            mpv_request_log_messages(mpv_, level);
        }

        // The render context must exist before the first file is loaded.
        char apiType[] = MPV_RENDER_API_TYPE_SW;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, apiType},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (const int status = mpv_render_context_create(&render_, mpv_, params); status < 0) {
            *error = QString::fromUtf8(mpv_error_string(status));
            render_ = nullptr;
            return false;
        }
        mpv_render_context_set_update_callback(render_, &MpvEngine::onRenderUpdate, this);
        mpv_set_wakeup_callback(mpv_, &MpvEngine::onWakeup, this);
        return true;
    }

    void open(const QByteArray& path, double start, const QList<QByteArray>& subtitleFiles) override
    {
        // Per-file options: where to start, and the subtitle files beside the clip, which
        // libmpv shows by default over the file's own tracks.
        QByteArrayList options;
        if (start > 0.0 && std::isfinite(start)) {
            options.append("start=" + QByteArray::number(start, 'f', 3));
        }
        for (const QByteArray& file : subtitleFiles) {
            options.append("sub-files-append=" + CountedValue(file));
        }
        const QByteArray optionList = options.join(',');
        // Always an absolute local path: the engine never takes it for a URL,
        // a protocol or an option.
        const char* command[] = {"loadfile", path.constData(), "replace",
                                 options.isEmpty() ? nullptr : optionList.constData(), nullptr};
        // Queued before the load, and carried out in that order.
        int pause = 1;
        mpv_set_property_async(mpv_, 0, "pause", MPV_FORMAT_FLAG, &pause);
        current_ = {};
        // A frame of the last file still waiting to be rendered would hold up libmpv's
        // core, and with it the command below: it goes to the scratch image first.
        discardPendingFrame();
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
        setDemuxerOffset(0.0);
        current_.entry = EntryId(result);
        mpv_free_node_contents(&result);
    }

    void close() override
    {
        ++requests_;
        current_ = {};
        const char* command[] = {"stop", nullptr};
        mpv_command_async(mpv_, 0, command);
    }

    void setPaused(bool paused) override
    {
        int flag = paused ? 1 : 0;
        mpv_set_property_async(mpv_, 0, "pause", MPV_FORMAT_FLAG, &flag);
    }

    void seek(double seconds) override
    {
        seekTarget_ = seconds;
        sendSeek(seconds, "absolute+exact");
    }

    void seekBy(double seconds) override
    {
        seekTarget_ = (seeking() ? seekTarget_ : position_) + seconds;
        sendSeek(seconds, "relative+exact");
    }

    void setAudioTrack(int id) override { setTrack("aid", id); }

    void setSubtitleTrack(int id) override { setTrack("sid", id); }

    void setVolume(int volume) override
    {
        double value = volume / 10.0;
        mpv_set_property_async(mpv_, 0, "volume", MPV_FORMAT_DOUBLE, &value);
    }

    void setSpeed(int speed) override
    {
        double value = speed / 1000.0;
        mpv_set_property_async(mpv_, 0, "speed", MPV_FORMAT_DOUBLE, &value);
    }

    bool render(QImage& target) override
    {
        if (render_ == nullptr || target.isNull()) {
            return false;
        }
        int size[2] = {target.width(), target.height()};
        char format[] = "bgr0";
        size_t stride = static_cast<size_t>(target.bytesPerLine());
        int block = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SW_SIZE, size},
            {MPV_RENDER_PARAM_SW_FORMAT, format},
            {MPV_RENDER_PARAM_SW_STRIDE, &stride},
            {MPV_RENDER_PARAM_SW_POINTER, target.bits()},
            // Otherwise each call sleeps on the GUI thread until the frame is due.
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        rendered_ = true;
        return mpv_render_context_render(render_, params) >= 0;
    }

private:
    static void onWakeup(void* context)
    {
        auto* self = static_cast<MpvEngine*>(context);
        QMetaObject::invokeMethod(
            self, [self] { self->drainEvents(); }, Qt::QueuedConnection);
    }

    static void onRenderUpdate(void* context)
    {
        auto* self = static_cast<MpvEngine*>(context);
        QMetaObject::invokeMethod(
            self, [self] { self->takeRenderUpdate(); }, Qt::QueuedConnection);
    }

    // libmpv runs the seeks it is given one after the other, a relative one from where
    // the one before landed. The position it reports until the last has landed is on
    // the way there: it is kept back, and the landing place is asked for then.
    void sendSeek(double seconds, const char* how)
    {
        if (current_.entry == 0 || !std::isfinite(seconds)) {
            return;
        }
        const QByteArray amount = QByteArray::number(seconds, 'f', 3);
        const char* command[] = {"seek", amount.constData(), how, nullptr};
        if (mpv_command_async(mpv_, ReplyId(current_.entry, kReplySeekQueued), command) >= 0) {
            ++seeksSent_;
        }
    }

    // How far before an exact seek's target the demuxer is sent: libmpv decodes from
    // there up to the target.
    void setDemuxerOffset(double seconds)
    {
        if (seconds != demuxerOffset_) {
            demuxerOffset_ = seconds;
            mpv_set_property_async(mpv_, 0, "hr-seek-demuxer-offset", MPV_FORMAT_DOUBLE, &seconds);
        }
    }

    // Some demuxers (MPEG-TS) seek to a packet that is not a key frame: decoding then
    // starts at the next key frame, past the target. The seek is made again from
    // further back, and the file keeps what it took.
    bool retriedOvershoot(double landed)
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

    void setTrack(const char* property, int id)
    {
        const QByteArray value = id > 0 ? QByteArray::number(id) : QByteArray("no");
        const char* text = value.constData();
        mpv_set_property_async(mpv_, 0, property, MPV_FORMAT_STRING, &text);
    }

    bool seeking() const { return seeksSent_ > 0; }

    void discardPendingFrame()
    {
        if (render_ != nullptr && (mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME) != 0) {
            renderScratch();
        }
    }

    void renderScratch()
    {
        if (scratch_.isNull()) {
            scratch_ = QImage(16, 16, QImage::Format_RGB32);
        }
        render(scratch_);
    }

    void takeRenderUpdate()
    {
        if ((mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME) == 0) {
            return;
        }
        rendered_ = false;
        listener_->engineFrameReady();
        if (!rendered_) {
            // libmpv's video output waits up to 200 ms for each frame it hands over to
            // be rendered, and the next file waits behind it: a frame that is not shown
            // (the file was just closed, the picture is hidden) goes to a scratch image.
            renderScratch();
        }
        askLanding();
    }

    void askLanding()
    {
        if (landing_ && !seeking()) {
            landing_ = false;
            mpv_get_property_async(mpv_, ReplyId(current_.entry, kReplySeekLanded), "time-pos",
                                   MPV_FORMAT_DOUBLE);
        }
    }

    void drainEvents()
    {
        while (mpv_ != nullptr) {
            const mpv_event* event = mpv_wait_event(mpv_, 0);
            if (event->event_id == MPV_EVENT_NONE) {
                break;
            }
            handle(*event);
        }
    }

    // The playlist entry that a loadfile command made.
    static int64_t EntryId(const mpv_node& result)
    {
        const mpv_node* id = Find(result, "playlist_entry_id");
        return id != nullptr && id->format == MPV_FORMAT_INT64 ? id->u.int64 : 0;
    }

    bool isCurrent(int64_t entry) const { return current_.entry != 0 && entry == current_.entry; }

    // What is known of the picture once the file is open: the demuxer's size, pixel
    // aspect and rotation of the video track.
    VideoFormat trackFormat(const mpv_node& track)
    {
        const double width = NodeNumber(Find(track, "demux-w"), 0.0);
        const double height = NodeNumber(Find(track, "demux-h"), 0.0);
        double aspect = NodeNumber(Find(track, "demux-par"), 1.0);
        if (!(aspect > 0.01 && aspect < 100.0)) {
            aspect = 1.0;
        }
        current_.rotation = QuarterTurn(static_cast<int64_t>(NodeNumber(Find(track, "demux-rotation"), 0.0)));
        current_.still = NodeFlag(Find(track, "albumart")) || NodeFlag(Find(track, "image"));
        return MakeFormat({PictureLength(width * aspect), PictureLength(height)}, current_.rotation,
                          current_.still);
    }

    void handle(const mpv_event& event)
    {
        switch (event.event_id) {
        case MPV_EVENT_START_FILE:
            current_.started =
                isCurrent(static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id);
            current_.decoded = {};
            break;
        case MPV_EVENT_FILE_LOADED:
            // Follows the START_FILE of the same entry.
            if (!current_.started || current_.opened) {
                break;
            }
            current_.opened = true;
            mpv_get_property_async(mpv_, ReplyId(current_.entry, kReplyTrack), "current-tracks/video",
                                   MPV_FORMAT_NODE);
            mpv_get_property_async(mpv_, ReplyId(current_.entry, kReplyTracks), "track-list",
                                   MPV_FORMAT_NODE);
            mpv_get_property_async(mpv_, ReplyId(current_.entry, kReplyDuration), "duration",
                                   MPV_FORMAT_DOUBLE);
            break;
        case MPV_EVENT_GET_PROPERTY_REPLY: takeReply(event); break;
        case MPV_EVENT_COMMAND_REPLY:
            if (event.reply_userdata == ReplyId(current_.entry, kReplySeekQueued) && seeking()) {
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
            if (current_.loaded && seeking() && seeksQueued_ == seeksSent_) {
                seeksSent_ = 0;
                seeksQueued_ = 0;
                // The position reads the landing once its picture has been rendered: until
                // then it reads the target.
                landing_ = true;
                QTimer::singleShot(kLandingWaitMs, this, [this, entry = current_.entry] {
                    if (entry == current_.entry) {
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

    // The answers asked for when the file was opened; the file counts as loaded once
    // the last of them is in.
    void takeReply(const mpv_event& event)
    {
        const auto entry = static_cast<int64_t>(event.reply_userdata >> kReplyKindBits);
        const uint64_t kind = event.reply_userdata & ((1U << kReplyKindBits) - 1);
        if (!isCurrent(entry) || !current_.opened) {
            return;
        }
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        const bool answered = event.error >= 0 && property != nullptr && property->data != nullptr;
        if (kind == kReplySeekLanded) {
            // A later seek may have been sent since; its own landing will be told.
            if (current_.loaded && !seeking() && answered && property->format == MPV_FORMAT_DOUBLE) {
                const double landed = *static_cast<const double*>(property->data);
                if (retriedOvershoot(landed)) {
                    return;
                }
                position_ = landed;
                listener_->enginePositionChanged(landed);
                listener_->engineSeeked(landed);
            }
            return;
        }
        if (kind == kReplyTracks) {
            if (answered && property->format == MPV_FORMAT_NODE) {
                takeTracks(TracksOf(*static_cast<const mpv_node*>(property->data)));
            }
            return;
        }
        if (current_.loaded) {
            return;
        }
        if (kind == kReplyTrack) {
            current_.format = answered && property->format == MPV_FORMAT_NODE
                                  ? trackFormat(*static_cast<const mpv_node*>(property->data))
                                  : VideoFormat{};
            return;
        }
        if (kind != kReplyDuration) {
            return;
        }
        const double duration = answered && property->format == MPV_FORMAT_DOUBLE
                                    ? *static_cast<const double*>(property->data)
                                    : 0.0;
        current_.loaded = true;
        // The decoder may have spoken already: its size is the final word.
        if (!current_.format.display.isEmpty() && !current_.decoded.isEmpty()) {
            current_.format = MakeFormat(current_.decoded, current_.rotation, current_.still);
        }
        current_.duration = duration;
        listener_->engineFileLoaded(current_.format, duration);
        // The window may have opened another file while it was told.
        if (isCurrent(entry)) {
            listener_->engineTracksChanged(current_.tracks);
        }
    }

    // Before the load the tracks are kept for it; after it, a change is told.
    void takeTracks(const MediaTracks& tracks)
    {
        if (tracks == current_.tracks) {
            return;
        }
        current_.tracks = tracks;
        if (current_.loaded) {
            listener_->engineTracksChanged(tracks);
        }
    }

    void handleProperty(const mpv_event_property& property, uint64_t id)
    {
        if (id == kAudioChoice || id == kSubtitleChoice) {
            if (current_.loaded) {
                mpv_get_property_async(mpv_, ReplyId(current_.entry, kReplyTracks), "track-list",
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

    // The file asked for last, and how far it has got.
    struct Entry
    {
        int64_t entry = 0;
        bool started = false;
        // FILE_LOADED has come; loaded once the answers asked for then are in too.
        bool opened = false;
        bool loaded = false;
        int rotation = 0;
        bool still = false;
        bool atEnd = false;
        double duration = 0.0;
        VideoFormat format;
        QSize decoded;
        MediaTracks tracks;
    };

    VideoEngineListener* listener_;
    mpv_handle* mpv_ = nullptr;
    mpv_render_context* render_ = nullptr;
    Entry current_;
    // Seeks sent for the current file, and how many of them libmpv has taken up.
    int seeksSent_ = 0;
    // Where the seeks sent are headed, and how often the last was made again.
    double seekTarget_ = 0.0;
    int seekRetries_ = 0;
    double demuxerOffset_ = 0.0;
    double position_ = 0.0;
    bool landing_ = false;
    int seeksQueued_ = 0;
    // Counts open and close requests, so that a queued failure of an earlier one is dropped.
    quint64 requests_ = 0;
    bool rendered_ = false;
    QImage scratch_;
};

} // namespace

// The module's one entry point. Returns nullptr, with the reason, when libmpv fails.
extern "C" Q_DECL_EXPORT VideoEngine* flickbin_create_video_engine(VideoEngineListener* listener,
                                                                   QString* error)
{
    auto engine = std::make_unique<MpvEngine>(listener);
    if (!engine->initialise(error)) {
        return nullptr;
    }
    return engine.release();
}
