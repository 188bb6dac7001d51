// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/mpv/mpvpicture.h"

#include "controls/mpv/mpvnodes.h"
#include "controls/mpv/mpvreplies.h"

#include <QTransform>

#include <cstring>

// Asks libmpv for screenshots and turns the replies into upright images. ask keeps a request under
// a fresh reply id, take finds it by the id in the event, and PictureOfScreenshot checks the
// result's fields before copying its pixels. If the command cannot be sent, done gets a null image
// before ask returns; otherwise it runs inside take.
QImage PictureOfScreenshot(const mpv_node& result, int rotation)
{
    const int width = static_cast<int>(NodeNumber(Find(result, "w"), 0.0));
    const int height = static_cast<int>(NodeNumber(Find(result, "h"), 0.0));
    const qint64 stride = static_cast<qint64>(NodeNumber(Find(result, "stride"), 0.0));
    const mpv_node* data = Find(result, "data");
    // The last row may lack its padding: width 100, height 2 and stride 448 need 448 + 400 = 848
    // bytes.
    if (NodeText(Find(result, "format")) != QLatin1String("bgr0") || width <= 0 || height <= 0 ||
        stride < qint64{width} * 4 || data == nullptr || data->format != MPV_FORMAT_BYTE_ARRAY ||
        data->u.ba == nullptr ||
        static_cast<qint64>(data->u.ba->size) < stride * (height - 1) + qint64{width} * 4) {
        return {};
    }
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull()) {
        return {};
    }
    const auto* source = static_cast<const uchar*>(data->u.ba->data);
    for (int y = 0; y < height; ++y) {
        // bgr0 is RGB32's byte order on a little-endian machine, with the unused byte
        // left as it comes: RGB32 wants it full.
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // Copies the pixels alone, since the two strides may differ.
        std::memcpy(line, source + stride * y, static_cast<std::size_t>(width) * 4);
        for (int x = 0; x < width; ++x) {
            line[x] |= 0xff000000U;
        }
    }
    return rotation == 0 ? picture : picture.transformed(QTransform().rotate(rotation));
}

void MpvPictures::ask(mpv_handle* mpv, int rotation, Done done)
{
    // With the subtitles as they are drawn on the picture, without the notes.
    const char* command[] = {"screenshot-raw", "subtitles", nullptr};
    const uint64_t id = ReplyId(static_cast<int64_t>(++asked_), kReplyPicture);
    if (mpv == nullptr || mpv_command_async(mpv, id, command) < 0) {
        done({});
        return;
    }
    requests_[id] = {rotation, std::move(done)};
}

bool MpvPictures::take(const mpv_event& event)
{
    const auto found = requests_.find(event.reply_userdata);
    if (found == requests_.end()) {
        return false;
    }
    // Moved out and erased before done runs, so done may call ask again without touching an entry
    // still in use.
    const Request request = std::move(found->second);
    requests_.erase(found);
    QImage picture;
    if (event.error >= 0 && event.data != nullptr) {
        picture =
            PictureOfScreenshot(static_cast<const mpv_event_command*>(event.data)->result, request.rotation);
    }
    request.done(picture);
    return true;
}
