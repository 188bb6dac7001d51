// The video engine on libmpv: plays local files and renders their frames into a
// QImage with libmpv's software renderer. libmpv calls back from its own threads;
// those callbacks only queue a call onto the GUI thread, where every mpv call is made.

#include "controls/videoengine.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <clocale>

namespace {

enum ObservedProperty : uint64_t { kTimePos = 1, kPause, kEofReached };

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
            {"autoload-files", "no"},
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

    void open(const QString& path) override
    {
        // Always an absolute local path: the engine never takes it for a URL,
        // a protocol or an option.
        const QByteArray file = QFile::encodeName(path);
        const char* command[] = {"loadfile", file.constData(), "replace", nullptr};
        loading_ = true;
        mpv_set_property_string(mpv_, "pause", "yes");
        mpv_command(mpv_, command);
    }

    void close() override
    {
        loading_ = false;
        const char* command[] = {"stop", nullptr};
        mpv_command(mpv_, command);
    }

    void setPaused(bool paused) override
    {
        int flag = paused ? 1 : 0;
        mpv_set_property(mpv_, "pause", MPV_FORMAT_FLAG, &flag);
    }

    void seek(double seconds) override
    {
        const QByteArray target = QByteArray::number(seconds, 'f', 3);
        const char* command[] = {"seek", target.constData(), "absolute+exact", nullptr};
        mpv_command_async(mpv_, 0, command);
    }

    void setVolume(int volume) override
    {
        double value = volume / 10.0;
        mpv_set_property(mpv_, "volume", MPV_FORMAT_DOUBLE, &value);
    }

    void setSpeed(int speed) override
    {
        double value = speed / 1000.0;
        mpv_set_property(mpv_, "speed", MPV_FORMAT_DOUBLE, &value);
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
            if (scratch_.isNull()) {
                scratch_ = QImage(16, 16, QImage::Format_RGB32);
            }
            render(scratch_);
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

    void handle(const mpv_event& event)
    {
        switch (event.event_id) {
        case MPV_EVENT_FILE_LOADED: {
            loading_ = false;
            int64_t width = 0;
            int64_t height = 0;
            double duration = 0.0;
            mpv_get_property(mpv_, "width", MPV_FORMAT_INT64, &width);
            mpv_get_property(mpv_, "height", MPV_FORMAT_INT64, &height);
            mpv_get_property(mpv_, "duration", MPV_FORMAT_DOUBLE, &duration);
            const QSize frame(static_cast<int>(width), static_cast<int>(height));
            listener_->engineFileLoaded(frame.isValid() ? frame : QSize(), duration);
            break;
        }
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                loading_ = false;
                listener_->engineFailed(QString::fromUtf8(mpv_error_string(end->error)));
            } else if (loading_ && end->reason == MPV_END_FILE_REASON_EOF) {
                // Ended before it was ever loaded: nothing in it could be played.
                loading_ = false;
                listener_->engineFailed(QStringLiteral("no audio or video data"));
            }
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE:
            handleProperty(*static_cast<const mpv_event_property*>(event.data), event.reply_userdata);
            break;
        default: break;
        }
    }

    void handleProperty(const mpv_event_property& property, uint64_t id)
    {
        if (property.data == nullptr) {
            return;
        }
        switch (id) {
        case kTimePos:
            if (property.format == MPV_FORMAT_DOUBLE) {
                listener_->enginePositionChanged(*static_cast<const double*>(property.data));
            }
            break;
        case kPause:
            if (property.format == MPV_FORMAT_FLAG) {
                listener_->enginePausedChanged(*static_cast<const int*>(property.data) != 0);
            }
            break;
        case kEofReached:
            if (property.format == MPV_FORMAT_FLAG && *static_cast<const int*>(property.data) != 0) {
                listener_->engineEndReached();
            }
            break;
        default: break;
        }
    }

    VideoEngineListener* listener_;
    mpv_handle* mpv_ = nullptr;
    mpv_render_context* render_ = nullptr;
    bool loading_ = false;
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
