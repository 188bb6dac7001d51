// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "barempv/barempv.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <utility>

namespace bench {

namespace {

double Now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::uint64_t kFrameDropCount = 1;
constexpr std::size_t kRowAlignment = 64;

} // namespace

BareMpv::BareMpv()
    : buffer_(nullptr, std::free)
{
    std::setlocale(LC_NUMERIC, "C");
    mpv_ = mpv_create();
    if (mpv_ == nullptr) {
        error_ = "mpv_create failed";
        return;
    }
    mpv_set_option_string(mpv_, "config", "no");
    mpv_set_option_string(mpv_, "terminal", "no");
    mpv_set_option_string(mpv_, "msg-level", "all=no");
    mpv_set_option_string(mpv_, "vo", "libmpv");
    mpv_set_option_string(mpv_, "idle", "yes");
    // As the stand-alone player is run here: benchmark machines have no sound device.
    mpv_set_option_string(mpv_, "ao", "null");
    if (const int status = mpv_initialize(mpv_); status < 0) {
        error_ = mpv_error_string(status);
        return;
    }
    mpv_observe_property(mpv_, kFrameDropCount, "frame-drop-count", MPV_FORMAT_INT64);
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, apiType}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (const int status = mpv_render_context_create(&render_, mpv_, params); status < 0) {
        error_ = mpv_error_string(status);
        render_ = nullptr;
        return;
    }
    mpv_set_wakeup_callback(
        mpv_,
        [](void* context) {
            auto* self = static_cast<BareMpv*>(context);
            const std::lock_guard lock(self->mutex_);
            self->eventsPending_ = true;
            self->wake_.notify_one();
        },
        this);
    mpv_render_context_set_update_callback(
        render_,
        [](void* context) {
            auto* self = static_cast<BareMpv*>(context);
            const std::lock_guard lock(self->mutex_);
            self->renderPending_ = true;
            self->wake_.notify_one();
        },
        this);
}

BareMpv::~BareMpv()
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

void BareMpv::resetMarks()
{
    loadedAt_ = restartAt_ = renderedAt_ = endedAt_ = idleAt_ = 0;
    failed_ = false;
    framesRendered_ = 0;
    framesDropped_ = 0;
}

void BareMpv::step(double timeoutMs)
{
    bool events = false;
    bool frame = false;
    {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::duration<double, std::milli>(timeoutMs),
                       [this] { return eventsPending_ || renderPending_; });
        events = std::exchange(eventsPending_, false);
        frame = std::exchange(renderPending_, false);
    }
    if (events) {
        handleEvents();
    }
    if (frame) {
        render();
    }
}

void BareMpv::handleEvents()
{
    for (;;) {
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        const double at = Now();
        switch (event->event_id) {
        case MPV_EVENT_NONE: return;
        case MPV_EVENT_FILE_LOADED: {
            loadedAt_ = at;
            std::int64_t width = 0;
            std::int64_t height = 0;
            mpv_get_property(mpv_, "width", MPV_FORMAT_INT64, &width);
            mpv_get_property(mpv_, "height", MPV_FORMAT_INT64, &height);
            if (width != width_ || height != height_) {
                width_ = static_cast<int>(width);
                height_ = static_cast<int>(height);
                stride_ = (static_cast<std::size_t>(width_) * 4 + kRowAlignment - 1) / kRowAlignment *
                          kRowAlignment;
                buffer_.reset(static_cast<unsigned char*>(std::aligned_alloc(
                    kRowAlignment, stride_ * static_cast<std::size_t>(height_) + kRowAlignment)));
            }
            break;
        }
        case MPV_EVENT_PLAYBACK_RESTART:
            if (restartAt_ == 0) {
                restartAt_ = at;
            }
            break;
        case MPV_EVENT_END_FILE:
            endedAt_ = at;
            if (static_cast<const mpv_event_end_file*>(event->data)->reason == MPV_END_FILE_REASON_ERROR) {
                failed_ = true;
            }
            break;
        case MPV_EVENT_IDLE: idleAt_ = at; break;
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* property = static_cast<const mpv_event_property*>(event->data);
            if (event->reply_userdata == kFrameDropCount && property->format == MPV_FORMAT_INT64) {
                framesDropped_ = *static_cast<const std::int64_t*>(property->data);
            }
            break;
        }
        default: break;
        }
    }
}

void BareMpv::render()
{
    if ((mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME) == 0 || !buffer_) {
        return;
    }
    int size[2] = {width_, height_};
    char format[] = "bgr0";
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride_},
        {MPV_RENDER_PARAM_SW_POINTER, buffer_.get()},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(render_, params) >= 0) {
        ++framesRendered_;
        if (renderedAt_ == 0) {
            renderedAt_ = Now();
        }
    }
}

BareMpv::Open BareMpv::open(const std::string& path, double startMs)
{
    Open result;
    resetMarks();
    mpv_set_property_string(mpv_, "pause", "yes");
    const char* command[] = {"loadfile", path.c_str(), "replace", nullptr};
    const double start = startMs >= 0 ? startMs : Now();
    if (mpv_command(mpv_, command) < 0) {
        return result;
    }
    const double deadline = start + 10000;
    while ((renderedAt_ == 0 || restartAt_ == 0) && !failed_ && Now() < deadline) {
        step(deadline - Now());
    }
    result.ok = renderedAt_ != 0 && restartAt_ != 0 && !failed_;
    result.loadedMs = loadedAt_ - start;
    result.restartMs = restartAt_ - start;
    result.renderedMs = renderedAt_ - start;
    result.width = width_;
    result.height = height_;
    return result;
}

void BareMpv::stop()
{
    idleAt_ = 0;
    const char* command[] = {"stop", nullptr};
    mpv_command(mpv_, command);
    const double deadline = Now() + 5000;
    while (idleAt_ == 0 && Now() < deadline) {
        step(deadline - Now());
    }
}

BareMpv::Play BareMpv::play(const std::string& path)
{
    Play result;
    resetMarks();
    mpv_set_property_string(mpv_, "pause", "no");
    const char* command[] = {"loadfile", path.c_str(), "replace", nullptr};
    if (mpv_command(mpv_, command) < 0) {
        return result;
    }
    const double deadline = Now() + 600000;
    while (endedAt_ == 0 && Now() < deadline) {
        step(deadline - Now());
    }
    result.ok = endedAt_ != 0 && !failed_ && framesRendered_ > 0;
    result.framesRendered = framesRendered_;
    result.framesDropped = framesDropped_;
    return result;
}

} // namespace bench
