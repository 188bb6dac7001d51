// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The video window's engine: what plays the file and renders its frames. The real
// engine lives in a library of its own that is loaded at run time; tests may install
// a scripted one.

#include "controls/mediatracks.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// The shape of the picture as it is to be shown.
struct VideoFormat
{
    // The displayed size: pixel aspect and rotation applied. Empty for a file without
    // pictures.
    QSize display;
    // Clockwise degrees (0, 90, 180 or 270) by which the rendered image must be
    // turned to stand upright; the engine renders it unturned.
    int rotation = 0;
    // A single picture that never moves: a cover in a music file, or an image file.
    bool still = false;

    bool operator==(const VideoFormat&) const = default;
};

// What the engine reports, always about the file opened last: an event that belongs
// to an earlier file is never passed on. Every call arrives on the GUI thread.
class VideoEngineListener
{
public:
    virtual ~VideoEngineListener() = default;
    // The file is open. The format is what is known of the picture so far.
    virtual void engineFileLoaded(const VideoFormat& format, double duration) = 0;
    // The picture's shape became known for certain, or changed, after the load.
    virtual void engineFormatChanged(const VideoFormat& format) = 0;
    // The file could not be opened or played; reason is the engine's own words.
    virtual void engineFailed(const QString& reason) = 0;
    // A new frame is ready: the window's render thread takes it. An engine that wakes
    // that thread itself (VideoEngine::setFrameWake) does not tell this.
    virtual void engineFrameReady() = 0;
    virtual void enginePositionChanged(double seconds) = 0;
    // The length changed after the load: a file still being written grows.
    virtual void engineDurationChanged(double duration) = 0;
    // Every seek asked for has landed, here.
    virtual void engineSeeked(double seconds) = 0;
    virtual void enginePausedChanged(bool paused) = 0;
    // Playback reached the end of the file (the last frame stays), or left it again.
    virtual void engineAtEndChanged(bool atEnd) = 0;
    // The file's audio and subtitle tracks, the choice among them, or its chapters
    // changed.
    virtual void engineTracksChanged(const MediaTracks& tracks) = 0;
    // The file's own title, told before the file is loaded; empty when the file has
    // none and would be known by its name.
    virtual void engineTitleChanged(const QString& title) = 0;
};

class VideoEngine
{
public:
    virtual ~VideoEngine() = default;
    // Opens a local file paused at the start time, with the subtitle files added to
    // the file's own tracks. Paths are the file names' bytes, opened as they are.
    virtual void open(const QByteArray& path, double start, const QList<QByteArray>& subtitleFiles) = 0;
    // Closes the file; the picture goes.
    virtual void close() = 0;
    virtual void setPaused(bool paused) = 0;
    // Exact seeks, to a time or by seconds from where playback is: they land on the
    // picture asked for, not on the key frame before it.
    virtual void seek(double seconds) = 0;
    virtual void seekBy(double seconds) = 0;
    // Chooses a track by its id; 0 turns subtitles off.
    virtual void setAudioTrack(int id) = 0;
    virtual void setSubtitleTrack(int id) = 0;
    // Volume and speed as stored in the window: 1000 is full volume and normal speed.
    virtual void setVolume(int volume) = 0;
    virtual void setSpeed(int speed) = 0;
    // The frames are rendered on the video window's render thread, never on the GUI
    // thread: takeFrame and render are called there, one at a time. wake is called, on
    // any thread, whenever a new frame may be waiting; an empty one stops the calls, and
    // returns once no call is under way. An engine that does not wake the thread itself
    // tells its listener engineFrameReady instead.
    virtual void setFrameWake(std::function<void()> wake) // NOLINT(performance-unnecessary-value-param)
    {
        static_cast<void>(wake);
    }
    // Renders the new frame, if one is waiting, into the image (unturned, scaled to its
    // size), or drops it when there is no image. False when no frame was rendered.
    virtual bool takeFrame(QImage* target) { return target != nullptr && render(*target); }
    // Renders the current frame again, unturned, into the image, scaled to its size.
    // False when there is nothing to render.
    virtual bool render(QImage& target) = 0;
    // A short line drawn on the picture for about a second, over any before it: the
    // answer to what the user just did. An engine that draws nothing of its own ignores it.
    virtual void showText(const QString& text) { static_cast<void>(text); }
    // Paused, the picture one frame on (1) or back (-1).
    virtual void stepFrame(int direction) { static_cast<void>(direction); }
    // Subtitles and sound shown later (positive, in seconds) or earlier than the file has them.
    virtual void setDelays(double subtitles, double audio)
    {
        static_cast<void>(subtitles);
        static_cast<void>(audio);
    }
    // Subtitles drawn at this multiple of their own size, for every file from now on.
    virtual void setSubtitleScale(double scale) { static_cast<void>(scale); }
    // The picture shown now, as decoded at the clip's displayed size and upright, with its
    // subtitles but none of the engine's own text, handed to done on the GUI thread; a
    // null image when there is none or it cannot be had. done may be called before this
    // returns, and is never called once the engine has gone.
    // By value: an engine keeps done until the picture is ready.
    virtual void takePicture(std::function<void(QImage)> done) // NOLINT(performance-unnecessary-value-param)
    {
        done(QImage());
    }
};

// Small pictures of a file's key frames, for the position bar. They are made off the GUI
// thread by an engine of their own, so that the clip playing never waits for them.
class VideoPreviewListener
{
public:
    virtual ~VideoPreviewListener() = default;
    // The picture asked for, upright, or a null one when the file has none to give (no
    // pictures, or not a file that can be read again). On the GUI thread.
    virtual void previewReady(const QByteArray& path, double seconds, const QImage& picture) = 0;
};

class VideoPreviewEngine
{
public:
    virtual ~VideoPreviewEngine() = default;
    // The picture of the key frame nearest the time in a local file, `width` pixels wide.
    // Requests that arrive while one is being made collapse into the latest.
    virtual void request(const QByteArray& path, double seconds, int width) = 0;
};

// The engine module's one way in: the function named kVideoEngineModuleEntry, which
// returns what the module offers. The interface version counts changes to that and to
// the classes above; the version comes first, so that it reads the same whatever a
// module of another version has after it.
inline constexpr int kVideoEngineInterfaceVersion = 6;
inline constexpr char kVideoEngineModuleEntry[] = "flickbin_video_engine_module";

struct VideoEngineModuleInterface
{
    int interfaceVersion;
    // Makes an engine, or returns nullptr and says why.
    VideoEngine* (*create)(VideoEngineListener* listener, QString* error);
    // The engine's library and its version, as the program's version text names them.
    QString (*libraryVersion)();
    // Makes an engine of previews, or returns nullptr and says why.
    VideoPreviewEngine* (*createPreview)(VideoPreviewListener* listener, QString* error);
};

// A module that was loaded and speaks this program's interface version, or why not.
struct VideoEngineModule
{
    const VideoEngineModuleInterface* interface = nullptr;
    QString error;
};

// Loads an engine module; the module then stays loaded. Pulls in libmpv and a couple of
// hundred libraries behind it.
VideoEngineModule LoadVideoEngineModule(const QString& path);

using VideoEngineFactory = std::function<std::unique_ptr<VideoEngine>(VideoEngineListener*)>;

// The factory the video window uses; empty restores the real engine.
void SetVideoEngineFactory(VideoEngineFactory factory);
// Starts loading the real engine's module on a thread of its own, so that the first
// file opened does not wait for libmpv and its libraries. Call it once the first window
// has been painted, never before: loading competes with start-up. An engine asked for
// while the load is still running waits for it. Does nothing when a test's factory is
// installed.
void PreloadVideoEngine();
// The same, once the window the user heads for (any window but the asking widget's)
// has been shown and painted, or after a second when none is: a window's first moments
// do not share the processor and the dynamic linker with the load.
void PreloadVideoEngineOnceShown(const QWidget* asking);
// Makes an engine, or returns nullptr and says why when the engine cannot be loaded.
std::unique_ptr<VideoEngine> CreateVideoEngine(VideoEngineListener* listener, QString* error);
using VideoPreviewFactory = std::function<std::unique_ptr<VideoPreviewEngine>(VideoPreviewListener*)>;
// The factory of previews; empty restores the real one. While a test's engine factory
// is installed without one, there are no previews.
void SetVideoPreviewFactory(VideoPreviewFactory factory);
// Makes an engine of previews, or returns nullptr (with the reason, where there is one).
std::unique_ptr<VideoPreviewEngine> CreateVideoPreviewEngine(VideoPreviewListener* listener, QString* error);
// The real engine's library and version, asked of its module, which loads as it loads
// for playing; empty, with the reason, when the module cannot be loaded.
QString VideoEngineVersion(QString* error);
