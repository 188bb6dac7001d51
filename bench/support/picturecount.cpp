// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/picturecount.h"

#include "support/benchsupport.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <climits>
#include <optional>

namespace bench {

namespace {

// The rectangles of one picture follow each other within this.
constexpr double kSamePictureMs = 3.0;
// Pixels looked at across the centre of a drawing to tell a picture from a clear.
constexpr int kSampleWidth = 256;

bool Overlap(const XWatcher::Drawing& a, const XWatcher::Drawing& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Looks at a row of pixels across the drawing's centre: whether it is of one colour,
// and a hash of it.
void LookAt(xcb_connection_t* connection, std::uint32_t window, RecordedDrawing& recorded)
{
    const XWatcher::Drawing& drawing = recorded.drawing;
    const int width = std::min(kSampleWidth, drawing.width);
    const std::vector<std::uint32_t> row =
        ReadPixels(connection, window, drawing.x + (drawing.width - width) / 2,
                   drawing.y + drawing.height / 2, width, 1);
    if (row.empty()) {
        return;
    }
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::uint32_t pixel : row) {
        for (int k = 0; k < 3; ++k) {
            hash = (hash ^ ((pixel >> (8 * k)) & 0xffU)) * 1099511628211ULL;
        }
    }
    recorded.blank =
        std::all_of(row.begin(), row.end(), [&](std::uint32_t pixel) { return pixel == row.front(); });
    recorded.content = hash == 0 ? 1 : hash;
}

} // namespace

DrawingRecorder::DrawingRecorder(XWatcher& watcher, const QString& display, pid_t pid, int pictureWidth,
                                 int pictureHeight, double deadlineMs)
    : pictureWidth_(pictureWidth)
    , pictureHeight_(pictureHeight)
    , thread_([this, &watcher, display, pid, deadlineMs] { record(watcher, display, pid, deadlineMs); })
{
}

DrawingRecorder::~DrawingRecorder()
{
    stop();
}

void DrawingRecorder::stop()
{
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void DrawingRecorder::record(XWatcher& watcher, const QString& display, pid_t pid, double deadlineMs)
{
    std::optional<std::uint32_t> window;
    while (!window && !stopping_ && NowMs() < deadlineMs) {
        window = watcher.waitForWindow(pid, std::min(deadlineMs, NowMs() + 100));
    }
    if (!window) {
        return;
    }
    found_ = true;
    watcher.watchDrawing(*window);
    // The pixels are read on a connection of their own, so that the watcher's events
    // are not held up behind the replies.
    xcb_connection_t* looking = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const bool canLook = xcb_connection_has_error(looking) == 0;
    // Once the process has ended, what is still on its way is read until the server
    // has been quiet for a while.
    double quietUntil = 0;
    for (;;) {
        const bool ending = stopping_;
        if (ending && quietUntil == 0) {
            quietUntil = NowMs() + 50;
        }
        const std::optional<XWatcher::Drawing> drawing =
            watcher.nextDrawing(ending ? quietUntil : NowMs() + 20);
        if (!drawing) {
            if (ending) {
                break;
            }
            continue;
        }
        if (drawing->window != *window) {
            continue;
        }
        RecordedDrawing recorded{*drawing};
        if (canLook && 2 * drawing->width >= pictureWidth_ && 2 * drawing->height >= pictureHeight_) {
            LookAt(looking, *window, recorded);
        }
        drawings_.push_back(recorded);
    }
    xcb_disconnect(looking);
}

PictureCount CountPictures(const std::vector<RecordedDrawing>& drawings, int pictureWidth, int pictureHeight,
                           double frameMs)
{
    PictureCount count;
    std::vector<double> times;
    std::vector<double> widths;
    std::vector<double> heights;
    std::uint64_t shownContent = 0; // what the picture counted last showed
    bool pictureLast = false;       // the last group of the picture's size was counted
    std::size_t begin = 0;
    while (begin < drawings.size()) {
        // One group: the rectangles in quick succession, none over another.
        std::size_t end = begin + 1;
        while (end < drawings.size() &&
               drawings[end].drawing.ms - drawings[end - 1].drawing.ms <= kSamePictureMs &&
               std::none_of(drawings.begin() + static_cast<std::ptrdiff_t>(begin),
                            drawings.begin() + static_cast<std::ptrdiff_t>(end),
                            [&](const RecordedDrawing& earlier) {
                                return Overlap(earlier.drawing, drawings[end].drawing);
                            })) {
            ++end;
        }
        double area = 0;
        int left = INT_MAX;
        int top = INT_MAX;
        int right = INT_MIN;
        int bottom = INT_MIN;
        bool blank = false;
        std::uint64_t content = 0;
        double largest = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const XWatcher::Drawing& part = drawings[i].drawing;
            area += static_cast<double>(part.width) * part.height;
            left = std::min(left, part.x);
            top = std::min(top, part.y);
            right = std::max(right, part.x + part.width);
            bottom = std::max(bottom, part.y + part.height);
            blank = blank || drawings[i].blank;
            const double partArea = static_cast<double>(part.width) * part.height;
            if (drawings[i].content != 0 && partArea > largest) {
                largest = partArea;
                content = drawings[i].content;
            }
        }
        const double at = drawings[begin].drawing.ms;
        const bool pictureSized = area >= static_cast<double>(pictureWidth) * pictureHeight / 2 &&
                                  2 * (right - left) >= pictureWidth && 2 * (bottom - top) >= pictureHeight;
        if (pictureSized && blank) {
            // Cleared before another picture came: what was drawn there was the window's
            // own paint (a window going full screen), not a frame.
            if (pictureLast) {
                times.pop_back();
                widths.pop_back();
                heights.pop_back();
                shownContent = 0;
            }
            pictureLast = false;
        } else if (pictureSized) {
            // An encoder may copy a still part of a frame into the next, so the same
            // pixels a frame's time later are still a new picture.
            if (content == 0 || content != shownContent || times.empty() ||
                at - times.back() >= frameMs * 3 / 4) {
                times.push_back(at);
                shownContent = content;
                widths.push_back(right - left);
                heights.push_back(bottom - top);
                pictureLast = true;
            }
        }
        begin = end;
    }
    count.shown = static_cast<int>(times.size());
    if (!times.empty()) {
        count.firstMs = times.front();
        count.lastMs = times.back();
    }
    count.width = static_cast<int>(Median(widths));
    count.height = static_cast<int>(Median(heights));
    count.times = std::move(times);
    return count;
}

} // namespace bench
