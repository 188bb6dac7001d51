// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The video engine on libmpv: plays local files and renders their frames into a
// QImage with libmpv's software renderer. libmpv calls back from its own threads: its
// events are queued onto the GUI thread, where every other mpv call is made, and a new
// frame wakes the video window's render thread, where the frames are rendered.
// This is the controller: the handle, its options, its events told to the listener,
// and the properties asked for; the frames are the renderer's.

#include "controls/mpv/mpvpicture.h"
#include "controls/mpv/mpvrenderer.h"
#include "controls/videoengine.h"

#include <mpv/client.h>

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>
#include <mutex>

class MpvEngine final : public QObject, public VideoEngine
{
public:
    explicit MpvEngine(VideoEngineListener* listener)
        : listener_(listener)
    {
    }

    MpvEngine(const MpvEngine&) = delete;
    MpvEngine& operator=(const MpvEngine&) = delete;
    ~MpvEngine() override;

    // False, with the reason, when libmpv cannot be set up, or not so that it plays files
    // of unknown origin safely.
    bool initialise(QString* error);
    void open(const QByteArray& path, double start, const QList<QByteArray>& subtitleFiles) override;
    void close() override;
    void setPaused(bool paused) override;
    void seek(double seconds) override;
    void seekBy(double seconds) override;
    void setAudioTrack(int id) override { setTrack("aid", id); }
    void setSubtitleTrack(int id) override { setTrack("sid", id); }
    void setVolume(int volume) override;
    void setSpeed(int speed) override;
    void showText(const QString& text) override;
    void stepFrame(int direction) override;
    void setDelays(double subtitles, double audio) override;
    void setSubtitleScale(double scale) override;
    void setFrameWake(std::function<void()> wake) override;
    bool takeFrame(QImage* target) override;
    bool render(QImage& target) override;
    void takePicture(std::function<void(QImage)> done) override;

private:
    static void onWakeup(void* context);
    static void onRenderUpdate(void* context);

    // libmpv runs the seeks it is given one after the other, a relative one from where
    // the one before landed. The position it reports until the last has landed is on
    // the way there: it is kept back, and the landing place is asked for then.
    void sendSeek(double seconds, const char* how);

    // How far before an exact seek's target the demuxer is sent: libmpv decodes from
    // there up to the target.
    void setDemuxerOffset(double seconds);

    // Some demuxers (MPEG-TS) seek to a packet that is not a key frame: decoding then
    // starts at the next key frame, past the target. The seek is made again from
    // further back, and the file keeps what it took.
    bool retriedOvershoot(double landed);
    void setTrack(const char* property, int id);
    bool seeking() const { return seeksSent_ > 0; }
    void askLanding();
    void drainEvents();
    bool isCurrent(int64_t entry) const { return current_.playlistId != 0 && entry == current_.playlistId; }

    void handle(const mpv_event& event);

    // The answers asked for when the file was opened; the file counts as loaded once
    // the last of them is in.
    void takeReply(const mpv_event& event);

    // Before the load the tracks are kept for it; after it, a change is told.
    void takeTracks(MediaTracks tracks);
    void takeContents(const MediaTracks& tracks);
    void handleProperty(const mpv_event_property& property, uint64_t id);

    // The file asked for last, and how far it has got.
    struct Entry
    {
        // The file's entry in libmpv's playlist, which its events and replies name.
        int64_t playlistId = 0;
        QByteArray path;
        bool started = false;
        // FILE_LOADED has come; loaded once the answers asked for then are in too.
        bool opened = false;
        bool loaded = false;
        int rotation = 0;
        bool still = false;
        bool atEnd = false;
        double duration = 0.0;
        VideoFormat format;
        QSize decoded;
        MediaTracks tracks;
        // The file's own title, empty when it has none.
        QString title;
    };

    VideoEngineListener* listener_;
    mpv_handle* mpv_ = nullptr;
    // The render thread's wake, called from libmpv's threads; a frame that came before
    // it was set wakes it when it is.
    std::mutex wakeLock_;
    std::function<void()> wake_;
    bool frameWaiting_ = false;
    MpvRenderer renderer_;
    MpvPictures pictures_;
    Entry current_;
    // Seeks sent for the current file, and how many of them libmpv has taken up.
    int seeksSent_ = 0;
    // Where the seeks sent are headed, and how often the last was made again.
    double seekTarget_ = 0.0;
    int seekRetries_ = 0;
    double demuxerOffset_ = 0.0;
    double position_ = 0.0;
    bool landing_ = false;
    // How many frames the render thread had taken when the last restart was heard.
    quint64 framesAtRestart_ = 0;
    // Opened at a start time: where it landed is checked as a seek's landing is, since
    // a demuxer can start past it (MPEG-TS with sparse key frames) as it seeks past.
    bool startToCheck_ = false;
    int seeksQueued_ = 0;
    // Counts open and close requests, so that a queued failure of an earlier one is dropped.
    quint64 requests_ = 0;
};
