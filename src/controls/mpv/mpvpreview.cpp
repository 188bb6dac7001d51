// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/mpv/mpvpreview.h"
#include "controls/mpv/mpvproperties.h"

#include "controls/mpv/mpvrenderer.h"

#include "controls/mpv/mpvlog.h"
#include "controls/mpv/mpvoptions.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QImage>
#include <QMetaObject>
#include <QTransform>

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cmath>

namespace {

// A picture that has not come by then will not come: the request is given up.
constexpr auto kGiveUp = std::chrono::seconds(3);

// The player's safe embedding, less what a picture of a key frame does not need.
QList<EngineOption> PreviewOptions()
{
    QList<EngineOption> options = EmbeddedPlayerOptions();
    options += {
        {mpvname::kAudioTrack, "no"},
        {mpvname::kSubtitleTrack, "no"},
        {"ao", "null"},
        {mpvname::kOsdLevel, "0"},
        {"osd-bar", "no"},
        {"hr-seek", "no"},
        {"cache", "no"},
        {"demuxer-max-bytes", "4MiB"},
        {"demuxer-max-back-bytes", "0"},
        {"demuxer-readahead-secs", "0"},
        // Two: from a file's first key frame libmpv decodes on for a while before the
        // picture comes (a fifth of a second at 1080p on one thread).
        {mpvname::kDecoderThreads, "2"},
        {mpvname::kConverterThreads, "1"},
        // Invisible at this size, and a fifth or so of the decoding.
        {"vd-lavc-skiploopfilter", "all"},
        // Otherwise libmpv holds the first picture after a seek back until it has
        // decoded the next, to know how long the first is shown: about 200 ms.
        {"video-latency-hacks", "yes"},
    };
    return options;
}

// One handle and its software renderer, used from the preview's thread alone.
class Decoder
{
public:
    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ~Decoder()
    {
        if (context_ != nullptr) {
            mpv_render_context_set_update_callback(context_, nullptr, nullptr);
            mpv_render_context_free(context_);
        }
        if (mpv_ != nullptr) {
            mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
            mpv_terminate_destroy(mpv_);
        }
    }

    bool start(MpvPreview::Mailbox* mailbox)
    {
        mpv_ = CreateCore();
        QString error;
        if (mpv_ == nullptr || !SetEngineOptions(mpv_, PreviewOptions(), &error) ||
            mpv_initialize(mpv_) < 0) {
            qCWarning(lcVideo, "The preview engine could not be started: %s", qUtf8Printable(error));
            return false;
        }
        char apiType[] = MPV_RENDER_API_TYPE_SW;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, apiType},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&context_, mpv_, params) < 0) {
            context_ = nullptr;
            return false;
        }
        // The picture's shape comes with the events: asked for while a frame waits to be
        // rendered, libmpv's core could be waiting on that frame, and the answer with it.
        for (const char* name : kShape) {
            mpv_observe_property(mpv_, 0, name, MPV_FORMAT_INT64);
        }
        // libmpv's callbacks only leave word in the mailbox.
        mpv_render_context_set_update_callback(
            context_,
            [](void* box) { Tell(static_cast<MpvPreview::Mailbox*>(box), &MpvPreview::Mailbox::frame); },
            mailbox);
        mpv_set_wakeup_callback(
            mpv_,
            [](void* box) { Tell(static_cast<MpvPreview::Mailbox*>(box), &MpvPreview::Mailbox::events); },
            mailbox);
        return true;
    }

    // Starts on a request: the file is opened at its time, or, open already, seeks there.
    void begin(const MpvPreview::Request& request)
    {
        width_ = request.width;
        picture_ = {};
        restarted_ = false;
        done_ = false;
        // A frame nobody took would be taken for this request's.
        takeFrame(false);
        const QByteArray time = QByteArray::number(qMax(0.0, request.seconds), 'f', 3);
        if (request.path != path_) {
            path_ = request.path;
            shape_ = {};
            entry_ = 0;
            pictureless_ = !ReadableAgain(path_);
            if (pictureless_) {
                done_ = true;
                return;
            }
            const QByteArray options = "start=" + time;
            const char* command[] = {"loadfile", path_.constData(), "replace", options.constData(), nullptr};
            mpv_node result{};
            if (mpv_command_ret(mpv_, command, &result) < 0) {
                pictureless_ = true;
                done_ = true;
                return;
            }
            const mpv_node_list* list = result.format == MPV_FORMAT_NODE_MAP ? result.u.list : nullptr;
            for (int i = 0; list != nullptr && i < list->num; ++i) {
                if (qstrcmp(list->keys[i], "playlist_entry_id") == 0 &&
                    list->values[i].format == MPV_FORMAT_INT64) {
                    entry_ = list->values[i].u.int64;
                }
            }
            mpv_free_node_contents(&result);
            return;
        }
        if (pictureless_) {
            done_ = true;
            return;
        }
        const char* command[] = {"seek", time.constData(), "absolute+keyframes", nullptr};
        mpv_command_async(mpv_, 0, command);
    }

    void takeEvents()
    {
        for (;;) {
            const mpv_event* event = mpv_wait_event(mpv_, 0);
            if (event->event_id == MPV_EVENT_NONE) {
                return;
            }
            if (event->event_id == MPV_EVENT_FILE_LOADED) {
                // Sound alone, or nothing that decodes: no picture to show.
                char* video = mpv_get_property_string(mpv_, "vid");
                pictureless_ = video == nullptr || qstrcmp(video, "no") == 0;
                mpv_free(video);
                done_ = done_ || pictureless_;
            } else if (event->event_id == MPV_EVENT_END_FILE) {
                const auto* end = static_cast<const mpv_event_end_file*>(event->data);
                if (end->playlist_entry_id == entry_ && end->reason == MPV_END_FILE_REASON_ERROR) {
                    pictureless_ = true;
                    done_ = true;
                }
            } else if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) {
                restarted_ = true;
            } else if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
                const auto* property = static_cast<const mpv_event_property*>(event->data);
                for (int i = 0; i < 3; ++i) {
                    if (qstrcmp(property->name, kShape[i]) == 0) {
                        shape_[i] =
                            property->format == MPV_FORMAT_INT64 ? *static_cast<int64_t*>(property->data) : 0;
                    }
                }
            }
        }
    }

    // Renders a new frame: into the picture for a request under way, else to nowhere,
    // since libmpv waits for each frame it hands over to be rendered.
    void takeFrame(bool wanted)
    {
        if ((mpv_render_context_update(context_) & MPV_RENDER_UPDATE_FRAME) == 0) {
            return;
        }
        // A file's first frame can come before the events that tell its shape.
        if (wanted && (shape_[0] <= 0 || shape_[1] <= 0)) {
            for (int i = 0; i < 3; ++i) {
                mpv_get_property(mpv_, kShape[i], MPV_FORMAT_INT64, &shape_[i]);
            }
        }
        const int64_t width = shape_[0];
        const int64_t height = shape_[1];
        const int64_t rotation = shape_[2];
        // The size is the unturned picture's; the width asked for is the upright one's.
        const bool sideways = rotation % 180 != 0;
        const double aspect =
            width > 0 && height > 0 ? static_cast<double>(height) / static_cast<double>(width) : 0.0;
        const int across = !sideways ? width_ : aspect > 0 ? qRound(width_ / aspect) : 0;
        const int down = sideways ? width_ : qRound(width_ * aspect);
        QImage image(wanted && across > 0 && down > 0 ? QSize(across, down) : QSize(16, 16),
                     QImage::Format_RGB32);
        if (!RenderSoftware(context_, image) || !wanted || down <= 0) {
            return;
        }
        picture_ =
            rotation != 0 ? image.transformed(QTransform().rotate(static_cast<double>(rotation))) : image;
    }

    // The request's picture is made, or none will be.
    bool done() const { return done_ || (restarted_ && !picture_.isNull()); }
    const QImage& picture() const { return pictureless_ ? kNone : picture_; }

private:
    static void Tell(MpvPreview::Mailbox* box, bool MpvPreview::Mailbox::*news)
    {
        {
            const std::lock_guard lock(box->mutex);
            box->*news = true;
        }
        box->wake.notify_one();
    }

    // The player has the file open: only a regular file can be read a second time.
    static bool ReadableAgain(const QByteArray& path)
    {
        struct stat status = {};
        return ::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
    }

    static inline const QImage kNone;
    // The displayed width and height, unturned, and the rotation.
    static constexpr const char* kShape[3] = {"dwidth", "dheight", "video-params/rotate"};
    std::array<int64_t, 3> shape_{};
    mpv_handle* mpv_ = nullptr;
    mpv_render_context* context_ = nullptr;
    QByteArray path_;
    int64_t entry_ = 0;
    bool pictureless_ = false;
    int width_ = 0;
    bool restarted_ = false;
    bool done_ = false;
    QImage picture_;
};

} // namespace

MpvPreview::MpvPreview(VideoPreviewListener* listener)
    : listener_(listener)
    , thread_([this] { run(); })
{
}

MpvPreview::~MpvPreview()
{
    {
        const std::lock_guard lock(mailbox_.mutex);
        mailbox_.quit = true;
    }
    mailbox_.wake.notify_one();
    thread_.join();
}

void MpvPreview::request(const QByteArray& path, double seconds, int width)
{
    {
        const std::lock_guard lock(mailbox_.mutex);
        mailbox_.waiting = Request{path, std::isfinite(seconds) ? seconds : 0.0, width};
    }
    mailbox_.wake.notify_one();
}

void MpvPreview::deliver(const Request& request, const QImage& picture)
{
    QMetaObject::invokeMethod(
        this,
        [this, path = request.path, seconds = request.seconds, picture] {
            listener_->previewReady(path, seconds, picture);
        },
        Qt::QueuedConnection);
}

void MpvPreview::run()
{
    Decoder decoder;
    const bool started = decoder.start(&mailbox_);
    std::optional<Request> job;
    auto since = std::chrono::steady_clock::now();
    for (;;) {
        bool events = false;
        bool frame = false;
        bool fresh = false;
        {
            std::unique_lock lock(mailbox_.mutex);
            mailbox_.wake.wait_for(lock, std::chrono::milliseconds(500), [this, &job] {
                return mailbox_.quit || mailbox_.events || mailbox_.frame || (!job && mailbox_.waiting);
            });
            if (mailbox_.quit) {
                return;
            }
            events = std::exchange(mailbox_.events, false);
            frame = std::exchange(mailbox_.frame, false);
            if (!job && mailbox_.waiting) {
                job = std::move(mailbox_.waiting);
                mailbox_.waiting.reset();
                fresh = true;
            }
        }
        if (!started) {
            if (job) {
                deliver(*job, {});
                job.reset();
            }
            continue;
        }
        if (events) {
            decoder.takeEvents();
        }
        if (frame) {
            decoder.takeFrame(job.has_value());
        }
        if (fresh) {
            since = std::chrono::steady_clock::now();
            decoder.begin(*job);
        }
        if (job && (decoder.done() || std::chrono::steady_clock::now() - since > kGiveUp)) {
            deliver(*job, decoder.picture());
            job.reset();
        }
    }
}
