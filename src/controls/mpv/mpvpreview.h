// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The position bar's previews on libmpv: a handle of their own, apart from the one that
// plays, with no sound, subtitles or on-screen text, seeks to key frames only, a small
// cache and one decoder thread. Everything libmpv is asked is asked on one thread of the
// preview's own, which also renders the small picture; only the finished picture is
// handed to the GUI thread.

#include "controls/videoengine.h"

#include <QByteArray>
#include <QObject>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class MpvPreview final : public QObject, public VideoPreviewEngine
{
public:
    explicit MpvPreview(VideoPreviewListener* listener);
    MpvPreview(const MpvPreview&) = delete;
    MpvPreview& operator=(const MpvPreview&) = delete;
    // Waits for the picture being made, if any, and lets go of libmpv.
    ~MpvPreview() override;

    void request(const QByteArray& path, double seconds, int width) override;

    struct Request
    {
        QByteArray path;
        double seconds = 0.0;
        int width = 0;
    };

    // What the preview's thread waits for: a request, news from libmpv, or the end.
    struct Mailbox
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::optional<Request> waiting;
        bool events = false;
        bool frame = false;
        bool quit = false;
    };

private:
    void run();
    void deliver(const Request& request, const QImage& picture);

    VideoPreviewListener* listener_;
    Mailbox mailbox_;
    std::thread thread_;
};
