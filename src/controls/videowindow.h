#pragma once

#include "controls/videoengine.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

class QMenu;
class QSlider;
class QTimer;
class QToolButton;
class VideoSurface;

// The video window: a picture area above its own play bar (play/stop arrow, a
// position bar that seeks, a menu for volume, speed and zoom). Setting the file name
// opens the file paused; once the frame size is known the control takes that size
// plus its play bar. It reports a file it cannot play itself, in a message box.
class VideoWindow : public QWidget, private VideoEngineListener
{
    Q_OBJECT

public:
    // What the window stores: the defaults of the classic media window.
    struct Settings
    {
        int speed = 1000;
        int volume = 1000;
        int zoom = 100;
        int positionPeriod = 500;
    };

    explicit VideoWindow(QWidget* parent = nullptr);
    ~VideoWindow() override;

    QString fileName() const { return fileName_; }
    // Opens the file paused; an empty name closes the current one.
    void setFileName(const QString& path);

    Settings settings() const { return settings_; }
    void setVolume(int volume);
    void setSpeed(int speed);
    // Zoom in per cent of the frame size: 50, 100 or 200.
    void setZoom(int zoom);

    bool isPlaying() const { return playing_; }
    void play();
    void stop();

    // The frame size of the open file; empty when there is none or it has no pictures.
    QSize frameSize() const { return frame_; }
    int playBarHeight() const;

    // Parts, for tests and the user's keyboard.
    QToolButton* playButton() const { return playButton_; }
    QSlider* positionBar() const { return positionBar_; }
    QToolButton* menuButton() const { return menuButton_; }
    // The picture last rendered.
    const QImage& picture() const;

Q_SIGNALS:
    // The file is open and the control has its new size.
    void fileLoaded(QSize frame);
    // The file could not be played; the user has been told.
    void failed(const QString& reason);
    // A frame has been rendered into the picture area.
    void framePainted();
    void playingChanged(bool playing);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void engineFileLoaded(QSize frame, double duration) override;
    void engineFailed(const QString& reason) override;
    void engineFrameReady() override;
    void enginePositionChanged(double seconds) override;
    void enginePausedChanged(bool paused) override;
    void engineEndReached() override;

    bool ensureEngine();
    void fitToFrame();
    void layoutParts();
    void refreshPositionBar();
    void buildMenu();

    Settings settings_;
    QString fileName_;
    QSize frame_;
    double duration_ = 0.0;
    double position_ = 0.0;
    bool playing_ = false;
    bool atEnd_ = false;
    bool seeking_ = false;

    std::unique_ptr<VideoEngine> engine_;
    VideoSurface* surface_;
    QToolButton* playButton_;
    QSlider* positionBar_;
    QToolButton* menuButton_;
    QMenu* menu_;
    QTimer* positionTimer_;
};
