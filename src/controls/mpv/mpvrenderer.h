// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// libmpv's software renderer: the render context of one handle, and the scratch image
// that takes the frames nobody shows. It renders on the video window's render thread.

#include <QImage>
#include <QString>

#include <atomic>

struct mpv_handle;
struct mpv_render_context;

// Renders the frame the context holds, unturned, into the image, scaled to its size,
// at once rather than when the frame is due. False when libmpv refuses.
bool RenderSoftware(mpv_render_context* context, QImage& target);

class MpvRenderer
{
public:
    MpvRenderer() = default;
    MpvRenderer(const MpvRenderer&) = delete;
    MpvRenderer& operator=(const MpvRenderer&) = delete;
    ~MpvRenderer() { destroy(); }

    // Makes the render context; it must exist before the first file is loaded. The
    // callback is called on one of libmpv's threads when there is something to render.
    bool create(mpv_handle* mpv, void (*onUpdate)(void*), void* context, QString* error);
    // Frees the render context: before the handle goes, with no render under way.
    void destroy();

    // On the render thread, one call at a time. takeFrame renders the new frame, if
    // there is one, into the image, or into a scratch image when there is none: libmpv's
    // video output waits up to 200 ms for each frame it hands over to be rendered, and
    // the next file waits behind it. True when a new frame was taken.
    bool takeFrame(QImage* target);
    // Renders the current frame, unturned, into the image, scaled to its size. False
    // until the file has delivered its first frame.
    bool render(QImage& target);
    // A new file is opened, or none: its first frame is still to come. Any thread.
    void forgetFrame() { hasFrame_ = false; }
    // How many new frames have been taken, each counted before it is rendered. Any thread.
    quint64 framesTaken() const { return framesTaken_; }

private:
    bool draw(QImage& target);

    mpv_render_context* context_ = nullptr;
    std::atomic<bool> hasFrame_ = false;
    std::atomic<quint64> framesTaken_ = 0;
    QImage scratch_;
};
