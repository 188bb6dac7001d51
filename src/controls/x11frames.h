// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;

// libmpv's software renderer works fastest on 64-byte aligned rows: the bytes of a row
// of a frame this wide, and where the rows of a frame's memory start.
inline constexpr qsizetype kFrameRowAlignment = 64;
qsizetype FrameRowBytes(int width);

// Pictures put on an X window from memory shared with the X server (MIT-SHM), over a
// connection of its own, so that the thread that uses it never waits on Qt's. Used by
// one thread at a time.
class X11Frames
{
public:
    // Null when there is no X server, it shares no memory with this program (a remote
    // display), or the window is not of the 24-bit depth frames are rendered for.
    static std::unique_ptr<X11Frames> open(uint32_t window);
    X11Frames(const X11Frames&) = delete;
    X11Frames& operator=(const X11Frames&) = delete;
    ~X11Frames();

    // An image in memory the server shares, black; null when none can be had.
    QImage makeImage(QSize size);
    bool holds(const QImage& image) const { return segmentOf(image) != nullptr; }
    // The server lets go of an image made here, which is no longer put.
    void release(const QImage& image);
    // Puts the image on the window (of the same screen and depth as the first) with its
    // top left corner at the point, and paints the window's rectangles black; returns
    // once the server has copied it, so that its memory may be written again.
    bool put(uint32_t window, const QImage& image, QPoint at, const std::vector<QRect>& black);

private:
    struct Segment
    {
        uint32_t id = 0;
        const uchar* memory = nullptr;
        qsizetype bytes = 0;
    };

    X11Frames(xcb_connection_t* connection, uint32_t gc);
    const Segment* segmentOf(const QImage& image) const;

    xcb_connection_t* connection_;
    uint32_t gc_;
    std::vector<Segment> segments_;
    // Where an image made elsewhere (a turned picture) is copied to be put.
    QImage staging_;
};
