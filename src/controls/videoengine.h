#pragma once

// The video window's engine: what plays the file and renders its frames. The real
// engine lives in a library of its own that is loaded at run time; tests may install
// a scripted one.

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QImage;

// What the engine reports. Every call arrives on the GUI thread.
class VideoEngineListener
{
public:
    virtual ~VideoEngineListener() = default;
    // The file is open; frame is empty for a file without pictures.
    virtual void engineFileLoaded(QSize frame, double duration) = 0;
    // The file could not be opened or played; reason is the engine's own words.
    virtual void engineFailed(const QString& reason) = 0;
    // A new frame is ready to be rendered.
    virtual void engineFrameReady() = 0;
    virtual void enginePositionChanged(double seconds) = 0;
    virtual void enginePausedChanged(bool paused) = 0;
    // Playback reached the end of the file; the last frame stays.
    virtual void engineEndReached() = 0;
};

class VideoEngine
{
public:
    virtual ~VideoEngine() = default;
    // Opens a local file paused.
    virtual void open(const QString& path) = 0;
    // Closes the file; the picture goes.
    virtual void close() = 0;
    virtual void setPaused(bool paused) = 0;
    virtual void seek(double seconds) = 0;
    // Volume and speed as stored in the window: 1000 is full volume and normal speed.
    virtual void setVolume(int volume) = 0;
    virtual void setSpeed(int speed) = 0;
    // Renders the current frame into the image, scaled to its size. False when
    // there is nothing to render.
    virtual bool render(QImage& target) = 0;
};

using VideoEngineFactory = std::function<std::unique_ptr<VideoEngine>(VideoEngineListener*)>;

// The factory the video window uses; empty restores the real engine.
void SetVideoEngineFactory(VideoEngineFactory factory);
// Starts loading the real engine's module on a thread of its own, so that the first
// file opened does not wait for libmpv and its libraries. Call it once the first window
// has been painted, never before: loading competes with start-up. An engine asked for
// while the load is still running waits for it. Does nothing when a test's factory is
// installed.
void PreloadVideoEngine();
// Makes an engine, or returns nullptr and says why when the engine cannot be loaded.
std::unique_ptr<VideoEngine> CreateVideoEngine(VideoEngineListener* listener, QString* error);
