// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class VideoEngine;
class X11Frames;

// Where the frames are to be shown: the picture's place on the surface and the
// surface's size, in device pixels, and the clockwise turn that makes the engine's
// unturned rendering upright. An empty place shows nothing.
struct FramePlace
{
    QRect picture;
    QSize surface;
    int rotation = 0;
    qreal pixelRatio = 1.0;

    bool operator==(const FramePlace&) const = default;
};

// Renders the engine's frames on a thread of its own, so that nothing the GUI thread
// does holds up a frame and no frame holds up the GUI thread.
//
// Each frame is rendered into one of a few buffers and becomes the picture shown. On an
// X server it is then put on the surface's own X window by this thread, from memory the
// server shares (the frame is rendered where the server copies it from, as an X video
// output does); elsewhere the GUI thread paints the picture as it is.
class FrameThread
{
public:
    // shown is called on this thread after each new picture is shown.
    explicit FrameThread(std::function<void()> shown);
    FrameThread(const FrameThread&) = delete;
    FrameThread& operator=(const FrameThread&) = delete;
    ~FrameThread();

    // The engine whose frames are taken, or none. Returns once the thread is out of the
    // engine it had, which may then go.
    void setEngine(VideoEngine* engine);
    // Puts the frames on this X window from now on (the surface's, made anew); false
    // when the X server cannot share memory with this program, and the GUI thread
    // paints them.
    bool showOnX11Window(quint32 window);
    bool onX11Window() const { return x11_ != nullptr; }

    void setPlace(const FramePlace& place);
    // A new frame may be waiting in the engine. Any thread.
    void wake();
    // The current frame rendered again for the place, say after a change of size.
    void renderAgain();
    // The picture shown put on the X window again: it was uncovered.
    void showAgain();
    // Forgets the picture: the next one shown is of another file.
    void clear();

    // The picture shown, upright, and whether there is one.
    QImage picture() const;
    bool hasPicture() const;

private:
    void run();
    QImage* bufferFor(QSize size, X11Frames* x11);

    std::function<void()> shown_;
    // Set once, under the lock, and never unset.
    std::unique_ptr<X11Frames> x11_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    VideoEngine* engine_ = nullptr;
    bool inEngine_ = false;
    quint32 x11Window_ = 0;
    FramePlace place_;
    bool frameWaiting_ = false;
    bool renderAgain_ = false;
    bool showAgain_ = false;
    bool stopping_ = false;
    // Counts clears, so that a frame of the file before one is not shown after it.
    quint64 generation_ = 0;
    QImage picture_;
    // The buffers frames are rendered into: one is the picture shown, the others free
    // (a buffer the GUI thread still paints from is not written).
    QImage buffers_[3];

    std::thread thread_;
};
