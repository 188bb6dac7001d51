#pragma once

// Pictures shown by a process, counted from outside: every drawing into its window is
// recorded while it runs (X DAMAGE), and the drawings are then grouped into pictures.
// - A picture is what covers most of the picture's area, across most of its width and
//   height; smaller drawings (a time label, a position bar, a tool row) are left out.
// - One picture may reach the server as several rectangles in quick succession; they
//   are one as long as none draws over another.
// - Until the first picture, each drawing is looked at: one that is a single colour
//   where the picture would be (a window cleared, a black surface before the first
//   frame) is no picture.
// - A picture that follows the one before within a quarter of a frame's time is that
//   one drawn again (a resize, an expose) or gone before anyone could see it: it is not
//   counted on its own.

#include "support/xwatch.h"

#include <QString>

#include <atomic>
#include <thread>
#include <vector>

namespace bench {

struct RecordedDrawing
{
    XWatcher::Drawing drawing;
    bool blank = false; // looked at, and one colour at its centre
};

// Records the drawings into the first window of one process, on a thread of its own,
// from when its window is found until stop(). Drawings are looked at until one of at
// least half the picture's width and height is not blank.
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
};

PictureCount CountPictures(const std::vector<RecordedDrawing>& drawings, int pictureWidth, int pictureHeight,
                           double frameMs);

} // namespace bench
