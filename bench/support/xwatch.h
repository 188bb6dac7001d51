// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Watches an X server from outside the program measured: when its first window is
// mapped and when the program first draws into it. Drawing is seen through the
// DAMAGE extension on the root window, which reports every change of the screen's
// pixels; with no window manager nothing else draws.

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace bench {

class XWatcher
{
public:
    explicit XWatcher(const QString& display);
    ~XWatcher();
    XWatcher(const XWatcher&) = delete;
    XWatcher& operator=(const XWatcher&) = delete;

    bool connected() const { return connection_ != nullptr && damageEvent_ >= 0; }

    struct Paint
    {
        std::uint32_t window = 0;
        double mappedMs = 0;  // monotonic clock, as NowMs()
        double paintedMs = 0; // first drawing inside the window after it was mapped
        int width = 0;
        int height = 0;
    };

    // Forgets events of earlier runs.
    void drain();
    // Waits for the first top-level window of the process (any process: 0) to be mapped
    // and drawn into.
    std::optional<Paint> waitForFirstPaint(pid_t pid, double deadlineMs);
    // Asks the window to close, as a window manager's close button does.
    void requestClose(std::uint32_t window);

    // The first viewable window that the process (pid) has marked as its own, looked
    // for anywhere in the tree, so that it is found under a window manager's frame too.
    std::optional<std::uint32_t> waitForWindow(pid_t pid, double deadlineMs);

    // One drawing into a watched window: its rectangle, in the window's own
    // coordinates, and when this process heard of it.
    struct Drawing
    {
        std::uint32_t window = 0;
        double ms = 0; // monotonic clock, as NowMs()
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    // Reports every drawing into this window from now on (each rectangle the server
    // reports as changed), until the window is gone.
    void watchDrawing(std::uint32_t window);
    // The next drawing into a watched window, or nothing once the deadline has passed.
    std::optional<Drawing> nextDrawing(double deadlineMs);

private:
    std::uint32_t atom(const char* name);
    pid_t windowPid(std::uint32_t window);
    std::optional<std::uint32_t> findWindow(std::uint32_t parent, pid_t pid, int depth);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t netWmPid_ = 0;
    int damageEvent_ = -1;
};

// The pixels of a rectangle of the window, 0xRRGGBB each, row by row; empty when the
// server would not give them (the window is gone, or the rectangle lies outside it).
std::vector<std::uint32_t> ReadPixels(xcb_connection_t* connection, std::uint32_t window, int x, int y,
                                      int width, int height);

class Child;

// A windowed program started on the watched server, measured to its first paint.
struct WindowRun
{
    double firstPaintMs = 0; // from the exec
    double mappedMs = 0;     // from the exec
    double rssAtPaintMiB = 0;
    std::uint32_t window = 0;
    int width = 0; // of the window when it was first drawn into
    int height = 0;
};

// Starts the program and waits for its first paint; fails the benchmark when none comes.
WindowRun StartWindowed(XWatcher& watcher, Child& child, const QString& program, const QStringList& arguments,
                        const QStringList& environment);
// Closes the window as the user would and checks that the program ends cleanly.
void CloseWindowed(XWatcher& watcher, Child& child, const WindowRun& run);

} // namespace bench
