// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Pictures of the moment: libmpv's raw screenshot of the video with its subtitles (no
// on-screen text), asked for without waiting and handed over upright.

#include <mpv/client.h>

#include <QImage>

#include <cstdint>
#include <functional>
#include <map>

// The picture in a screenshot-raw result (w, h, stride, format "bgr0", data), turned
// clockwise by the rotation; a null image when the result is not such a picture.
QImage PictureOfScreenshot(const mpv_node& result, int rotation);

class MpvPictures
{
public:
    using Done = std::function<void(QImage)>;

    // Asks libmpv for the picture shown now; done gets it, turned by the rotation, once
    // libmpv has answered, or a null image on failure. Requests still unanswered when
    // this goes are dropped, never called.
    void ask(mpv_handle* mpv, int rotation, Done done);
    // Takes a command reply; false when it answers none of the requests.
    bool take(const mpv_event& event);

private:
    struct Request
    {
        int rotation = 0;
        Done done;
    };
    std::map<uint64_t, Request> requests_;
    uint64_t asked_ = 0;
};
