#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

class VideoEngine;

// The video window's picture area: shows the last frame rendered, upright, at the
// picture's size in the middle of the area, with black around it; filling, as large as
// the area allows at the picture's aspect.
class VideoSurface : public QWidget
{
public:
    explicit VideoSurface(QWidget* parent);

    // The picture last rendered, upright.
    const QImage& image() const { return rotation_ == 0 ? image_ : upright_; }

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
    QRect pictureRect() const;

    bool filling_ = false;
    QSize picture_;
    int rotation_ = 0;
    QImage image_;
    QImage upright_;
};
