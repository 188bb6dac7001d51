// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "book/playerbook.h"
#include "ui/failurenotice.h"

#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>

class ClipNeighbours;
class ClipPlaces;
class ContextHelp;
class ElasticPanel;
class MediaControls;
class QTimer;
class ScreenAwake;
class ToolButton;
class VideoWindow;
class config;

// The player window: a row of tool buttons over the video window, on an elastic
// panel whose caption is the status line. It is the program's main window: closing
// it ends the program.
class movies : public QWidget, public BookOwner
{
    Q_OBJECT

public:
    explicit movies(QWidget* parent = nullptr);
    ~movies() override;

    // The window's load step: runs the start-up. False when the program must end
    // without showing the window.
    bool load();

    // The panel under the tool row, which the window is covered with.
    ElasticPanel* VSElastic1() const { return VSElastic1_; }
    // What the movie book reaches: the window, the panel's colour it copies, and the
    // timer (daemon) it starts to have its selected entry played.
    QWidget* ownerWindow() override { return this; }
    QColor panelColour() const override;
    QTimer* playTimer() const override { return daemon_; }
    // What the book shows of its files, from the places kept (moviesbook.cpp).
    BookClipState clipState(const QByteArray& file) const override;
    void markWatched(const QByteArray& file, bool watched) override;
    void watchClipStates(QObject* context, std::function<void()> changed) override;
    // The movie book while it is open, else nullptr.
    config* movieBook() const;

    // Opens a file as the open button opens a picked one: from the command line, a
    // second start, a drop.
    void openFile(const QByteArray& file);

    // The video window: the picture and its play bar.
    VideoWindow* MCIWnd1() const { return MCIWnd1_; }
    // Tool button 1 to 6 of the row: open, exit, help, movie book, colour, bubble help.
    ToolButton* CUAToolButton(int number) const
    {
        return CUAToolButtons_.at(static_cast<std::size_t>(number - 1));
    }
    // Full screen: the picture fills the screen; the tool row and the play bar hide
    // while the clip plays and come back when the pointer moves. Leaving puts the
    // window back as it was.
    bool isShowingFullScreen() const { return fullScreen_; }
    void setShowingFullScreen(bool on);

    // What the first look at the window does not wait for, done once it has been
    // painted: the window's icon, which is drawn at five sizes for the window system
    // (half a millisecond), and the media controls.
    void completeStartUp();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openMovie();
    void connectNeighbours();
    // Opens the next file (1) or the one before (-1), as playing it from where it was
    // found: its folder, or the book.
    void stepFile(int direction);
    void showMovieBook();
    void nextBackColour();
    void fitAndCentre();
    // The book's play timer (daemon) has fired: plays the entry selected in the book.
    void playBookSelection();
    // Every clip opens here: the one it replaces is left first, and a clip left
    // half-way opens where it was left.
    void playClip(const QByteArray& file);
    void pointerMoved();
    void chromeIdle();
    void watchPointer(bool watch);
    void setChromeShown(bool shown);

    ElasticPanel* VSElastic1_;
    // CUAToolButton1 to 6, in their numbers' order.
    std::array<ToolButton*, 6> CUAToolButtons_;
    ContextHelp* WsHelp1_;
    QTimer* daemon_;
    QTimer* Timer1_;
    VideoWindow* MCIWnd1_;
    QPointer<config> config_;
    int colourClicks_ = 0;
    bool closing_ = false;
    bool fullScreen_ = false;
    // Hides the pointer, and the tool row and the play bar while playing, when the
    // pointer has been still this long in full screen.
    QTimer* chromeTimer_;
    QPointF lastPointer_;
    Qt::WindowStates stateBeforeFullScreen_;
    QRect geometryBeforeFullScreen_;
    ScreenAwake* screenAwake_;
    // The desktop's media controls, offered on the session bus by completeStartUp.
    MediaControls* mediaControls_;
    ClipPlaces* places_;
    ClipNeighbours* neighbours_;
    // The book's entry that plays, or -1 for a clip opened otherwise.
    int bookPosition_ = -1;
    // A clip that comes after the last one's end plays once it is open, with its name
    // on the picture.
    bool playWhenLoaded_ = false;
    QString noteWhenLoaded_;
    // Files that cannot be played, told one box at a time however many arrive.
    FailureNotice openFailures_;
};
