#pragma once

#include <QPointer>
#include <QWidget>

class ContextHelp;
class ElasticPanel;
class QTimer;
class ToolButton;
class VideoWindow;
class config;

// The player window: a row of tool buttons over the video window, on an elastic
// panel whose caption is the status line. It is the program's main window: closing
// it ends the program.
class movies : public QWidget
{
    Q_OBJECT

public:
    explicit movies(QWidget* parent = nullptr);
    ~movies() override;

    // The window's load step: runs the start-up. False when the program must end
    // without showing the window.
    bool load();

    // What the movie book reaches: the panel whose colour it copies, and the timer it
    // enables to hand an entry over.
    ElasticPanel* VSElastic1() const { return VSElastic1_; }
    QTimer* daemon() const { return daemon_; }
    // The movie book while it is open, else nullptr.
    config* movieBook() const;

    VideoWindow* MCIWnd1() const { return MCIWnd1_; }
    ToolButton* CUAToolButton(int number) const;
    ContextHelp* WsHelp1() const { return WsHelp1_; }
    QTimer* Timer1() const { return Timer1_; }

    // The number of clicks on the colour button so far.
    int colourClicks() const { return colourClicks_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void openMovie();
    void showMovieBook();
    void nextBackColour();
    void fitAndCentre();
    void handOver();

    ElasticPanel* VSElastic1_;
    ToolButton* CUAToolButton1_;
    ToolButton* CUAToolButton2_;
    ToolButton* CUAToolButton3_;
    ToolButton* CUAToolButton4_;
    ToolButton* CUAToolButton5_;
    ToolButton* CUAToolButton6_;
    ContextHelp* WsHelp1_;
    QTimer* daemon_;
    QTimer* Timer1_;
    VideoWindow* MCIWnd1_;
    QPointer<config> config_;
    int colourClicks_ = 0;
    bool closing_ = false;
};
