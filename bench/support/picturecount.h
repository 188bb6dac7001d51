// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Pictures shown by a process, counted from outside: every drawing into its window is
// recorded while it runs (X DAMAGE), and the drawings are then grouped into pictures.
// - A picture is what covers most of the picture's area, across most of its width and
//   height; smaller drawings (a time label, a position bar, a tool row) are left out.
// - One picture may reach the server as several rectangles in quick succession; they
//   are one as long as none draws over another.
// - Each drawing of the picture's size is looked at as it arrives: a row of pixels
//   across its centre. One of a single colour (a window cleared, a black surface before
//   the first frame) is no picture, and the picture before it, cleared before any other
//   came, was the window's own paint (a window going full screen) and no frame either.
//   One with the same pixels as the picture before is that picture drawn again (an
//   expose, a resize, the first frame shown paused and then playing) and not counted
//   twice, when it comes within three quarters of a frame's time (an encoder may copy a
//   still band of a frame into the next).

#include "support/xwatch.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace bench {

struct RecordedDrawing
{
    XWatcher::Drawing drawing;
    bool blank = false;        // looked at, and one colour at its centre
    std::uint64_t content = 0; // a hash of the pixels looked at; 0: not looked at
};

// Records the drawings into the first window of one process, on a thread of its own,
// from when its window is found until stop(). Drawings of at least half the picture's
// width and height are looked at.
class DrawingRecorder
{
public:
    DrawingRecorder(XWatcher& watcher, const QString& display, pid_t pid, int pictureWidth, int pictureHeight,
                    double deadlineMs);
    ~DrawingRecorder();
    DrawingRecorder(const DrawingRecorder&) = delete;
    DrawingRecorder& operator=(const DrawingRecorder&) = delete;

    // Ends the recording once what the server has sent is read; call it once the
    // process has ended. The drawings are then complete.
    void stop();
    bool foundWindow() const { return found_; }
    const std::vector<RecordedDrawing>& drawings() const { return drawings_; }

private:
    void record(XWatcher& watcher, const QString& display, pid_t pid, double deadlineMs);

    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    std::vector<RecordedDrawing> drawings_;
    std::atomic<bool> stopping_{false};
    bool found_ = false;
    std::thread thread_;
};

struct PictureCount
{
    int shown = 0;
    double firstMs = 0; // when the first picture was heard of
    double lastMs = 0;  // and the last
    // The picture's size as drawn: the bounding box of each picture's rectangles, the
    // median of them.
    int width = 0;
    int height = 0;
    // When each picture was heard of, in order.
    std::vector<double> times;
};

PictureCount CountPictures(const std::vector<RecordedDrawing>& drawings, int pictureWidth, int pictureHeight,
                           double frameMs);

} // namespace bench
