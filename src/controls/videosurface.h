// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QWidget>

class QPainter;
class QRegion;
class VideoEngine;

// The video window's picture area: shows the last frame rendered, upright, at the
// picture's size in the middle of the area, with black around it; filling, as large as
// the area allows at the picture's aspect.
//
// A new frame that the paint can take whole is rendered by the engine straight into the
// window's backing store, saving a copy of every frame; otherwise (turned, scaled for
// the screen, partly covered) it is rendered into an image of its own that is drawn.
class VideoSurface : public QWidget
{
public:
    explicit VideoSurface(QWidget* parent);

    // The picture last rendered, upright; null before the first. A frame that went
    // straight to the screen is rendered again for it.
    const QImage& image();
    bool hasPicture() const { return hasPicture_; }

    // The size the picture is shown at, and the clockwise turn that makes the engine's
    // unturned rendering upright. A change empties the area.
    void setPicture(QSize size, int rotation);
    void setFilling(bool filling);
    void clear();
    // Renders the engine's current frame at the size shown; false when nothing was
    // rendered.
    bool renderFrom(VideoEngine& engine);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Direct { No, Asked, Drawn, DrawnFromImage };

    QRect pictureRect() const;
    bool renderImage(VideoEngine& engine);
    bool renderStraight(QPainter& painter, const QRegion& region, QRect picture);

    bool filling_ = false;
    QSize picture_;
    int rotation_ = 0;
    VideoEngine* engine_ = nullptr;
    bool hasPicture_ = false;
    // Whether image_ holds the frame shown; not when the frame went straight to the screen.
    bool imageCurrent_ = false;
    Direct direct_ = Direct::No;
    QImage image_;
    QImage upright_;
    // What lies beside the picture on the screen while the engine renders there.
    QByteArray kept_;
};
