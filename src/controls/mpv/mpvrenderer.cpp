// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/mpv/mpvrenderer.h"

#include <mpv/client.h>
#include <mpv/render.h>

bool MpvRenderer::create(mpv_handle* mpv, void (*onUpdate)(void*), void* context, QString* error)
{
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, apiType}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (const int status = mpv_render_context_create(&context_, mpv, params); status < 0) {
        *error = QString::fromUtf8(mpv_error_string(status));
        context_ = nullptr;
        return false;
    }
    mpv_render_context_set_update_callback(context_, onUpdate, context);
    return true;
}

void MpvRenderer::destroy()
{
    if (context_ != nullptr) {
        mpv_render_context_set_update_callback(context_, nullptr, nullptr);
        mpv_render_context_free(context_);
        context_ = nullptr;
    }
}

bool MpvRenderer::render(QImage& target)
{
    // Before the file's first frame libmpv renders black, which is no picture.
    return hasFrame_ && draw(target);
}

bool RenderSoftware(mpv_render_context* context, QImage& target)
{
    int size[2] = {target.width(), target.height()};
    char format[] = "bgr0";
    size_t stride = static_cast<size_t>(target.bytesPerLine());
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, target.bits()},
        // Otherwise each call sleeps until the frame is due.
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    return mpv_render_context_render(context, params) >= 0;
}

bool MpvRenderer::draw(QImage& target)
{
    if (context_ == nullptr || target.isNull()) {
        return false;
    }
    return RenderSoftware(context_, target);
}

bool MpvRenderer::takeFrame(QImage* target)
{
    if (context_ == nullptr || (mpv_render_context_update(context_) & MPV_RENDER_UPDATE_FRAME) == 0) {
        return false;
    }
    hasFrame_ = true;
    ++framesTaken_;
    if (target != nullptr && !target->isNull()) {
        draw(*target);
        return true;
    }
    if (scratch_.isNull()) {
        scratch_ = QImage(16, 16, QImage::Format_RGB32);
    }
    draw(scratch_);
    return true;
}
