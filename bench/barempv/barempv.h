// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The baseline for opening and playing: libmpv used as plainly as a program can, with
// no toolkit. It renders with the same software renderer the video window uses, into
// a buffer of the frame's size, so what it costs is libmpv's own share.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct mpv_handle;
struct mpv_render_context;

namespace bench {

class BareMpv
{
public:
    BareMpv();
    ~BareMpv();
    BareMpv(const BareMpv&) = delete;
    BareMpv& operator=(const BareMpv&) = delete;

    // False, with the reason, when libmpv could not be set up.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    struct Open
    {
        bool ok = false;
        double loadedMs = 0;   // loadfile to MPV_EVENT_FILE_LOADED
        double restartMs = 0;  // ... to MPV_EVENT_PLAYBACK_RESTART
        double renderedMs = 0; // ... to the first frame rendered
        int width = 0;
        int height = 0;
    };
    // Opens the file paused, as the video window does, and waits until its first frame
    // is rendered. Times count from startMs (default: the loadfile).
    Open open(const std::string& path, double startMs = -1);
    // Ends the file and waits until the player is idle.
    void stop();

    struct Play
    {
        bool ok = false;
        int framesRendered = 0;
        std::int64_t framesDropped = 0;
    };
    // Plays the file to its end, rendering every frame that is due.
    Play play(const std::string& path);

private:
    // Waits for a wakeup, at most timeoutMs; then handles the events and renders a
    // frame that is due. Marks below record when each thing first happened.
    void step(double timeoutMs);
    void handleEvents();
    void render();
    void resetMarks();

    mpv_handle* mpv_ = nullptr;
    mpv_render_context* render_ = nullptr;
    std::string error_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool eventsPending_ = false;
    bool renderPending_ = false;

    int width_ = 0;
    int height_ = 0;
    std::size_t stride_ = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> buffer_;
    int framesRendered_ = 0;
    std::int64_t framesDropped_ = 0;
    // Monotonic times; 0 until it happened.
    double loadedAt_ = 0;
    double restartAt_ = 0;
    double renderedAt_ = 0;
    double endedAt_ = 0;
    double idleAt_ = 0;
    bool failed_ = false;
};

} // namespace bench
