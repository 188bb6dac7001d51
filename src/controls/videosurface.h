// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "controls/framethread.h"

#include <QImage>
#include <QSize>
#include <QWidget>

#include <functional>

class VideoEngine;

// The video window's picture area: shows the last frame rendered, upright, at the
// picture's size in the middle of the area, with black around it; filling, as large as
// the area allows at the picture's aspect.
//
// The frames are rendered on a thread of the surface's own (FrameThread). On an X
// server that thread puts each one on the surface's own X window; elsewhere the
// surface paints the picture that thread last rendered.
class VideoSurface : public QWidget
{
public:
    explicit VideoSurface(QWidget* parent);
    ~VideoSurface() override;

    // The engine whose frames are shown, or none; before an engine goes, it is unset.
    void setEngine(VideoEngine* engine);
    // A new frame is waiting in the engine, for an engine that does not wake the render
    // thread itself.
    void frameReady() { frames_.wake(); }
    // Called on the GUI thread after each new picture shown.
    void setOnShown(std::function<void()> shown) { onShown_ = std::move(shown); }

    // The picture last rendered, upright; null before the first.
    QImage image() const { return frames_.picture(); }
    bool hasPicture() const { return frames_.hasPicture(); }
    // Whether the frames go straight to an X window rather than through the paint.
    bool onX11Window() const { return frames_.onX11Window(); }

    // The size the picture is shown at, and the clockwise turn that makes the engine's
    // unturned rendering upright. A change empties the area.
    void setPicture(QSize size, int rotation);
    void setFilling(bool filling);
    void clear();
    // The engine's current frame rendered again, say into an area left empty.
    void renderAgain() { frames_.renderAgain(); }

    QPaintEngine* paintEngine() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect pictureRect() const;
    void updatePlace();

    bool filling_ = false;
    QSize picture_;
    int rotation_ = 0;
    bool triedX11_ = false;
    std::function<void()> onShown_;
    FrameThread frames_;
};
