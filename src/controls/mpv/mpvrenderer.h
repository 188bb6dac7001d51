// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// libmpv's software renderer: the render context of one handle, and the scratch image
// that takes the frames nobody shows.

#include <QImage>
#include <QString>

#include <functional>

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
    // Frees the render context: before the handle goes.
    void destroy();

    // Renders the current frame, unturned, into the image, scaled to its size. False
    // until the file has delivered its first frame.
    bool render(QImage& target);
    // A new file is opened, or none: its first frame is still to come.
    void forgetFrame() { hasFrame_ = false; }
    // Takes libmpv's news on the GUI thread. A new frame is handed to show, which may
    // render it; one it does not render goes to the scratch image, since libmpv's video
    // output waits up to 200 ms for each frame it hands over to be rendered, and the
    // next file waits behind it (the file was just closed, the picture is hidden).
    // False when there was no new frame.
    bool offerFrame(const std::function<void()>& show);
    // A frame of the last file still waiting to be rendered would hold up libmpv's
    // core: it goes to the scratch image.
    void discardPendingFrame();

private:
    bool hasNewFrame();
    bool draw(QImage& target);
    void renderScratch();

    mpv_render_context* context_ = nullptr;
    bool rendered_ = false;
    bool hasFrame_ = false;
    QImage scratch_;
};
