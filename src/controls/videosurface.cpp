// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/videosurface.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>

VideoSurface::VideoSurface(QWidget* parent)
    : QWidget(parent)
    , frames_([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!frames_.onX11Window()) {
                    update();
                }
                if (onShown_) {
                    onShown_();
                }
            },
            Qt::QueuedConnection);
    })
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

VideoSurface::~VideoSurface()
{
    frames_.setEngine(nullptr);
}

void VideoSurface::setEngine(VideoEngine* engine)
{
    frames_.setEngine(engine);
}

void VideoSurface::setPicture(QSize size, int rotation)
{
    if (size != picture_ || rotation != rotation_) {
        picture_ = size;
        rotation_ = rotation;
        clear();
        updatePlace();
    }
}

void VideoSurface::setFilling(bool filling)
{
    if (filling != filling_) {
        filling_ = filling;
        updatePlace();
        update();
    }
}

void VideoSurface::clear()
{
    frames_.clear();
    update();
}

QPaintEngine* VideoSurface::paintEngine() const
{
    // Nothing of Qt's paints where the render thread puts the frames.
    return frames_.onX11Window() ? nullptr : QWidget::paintEngine();
}

void VideoSurface::paintEvent(QPaintEvent* /*event*/)
{
    if (frames_.onX11Window()) {
        frames_.showAgain();
        return;
    }
    QPainter painter(this);
    const QRect picture = pictureRect();
    const QRegion around = QRegion(rect()).subtracted(picture);
    for (const QRect& band : around) {
        painter.fillRect(band, Qt::black);
    }
    // Drawn as it is: rendered at the size shown, it is copied pixel for pixel.
    const QImage shown = frames_.picture();
    if (shown.isNull() || picture.isEmpty()) {
        painter.fillRect(picture, Qt::black);
        return;
    }
    painter.drawImage(picture, shown);
}

void VideoSurface::resizeEvent(QResizeEvent* /*event*/)
{
    updatePlace();
}

void VideoSurface::showEvent(QShowEvent* /*event*/)
{
    // An X window of its own, which the render thread puts the frames on; made when the
    // first picture shows, as it makes the controls beside it windows of their own too,
    // which a start without a clip need not wait for.
    if (!triedX11_ && QGuiApplication::platformName() == QLatin1String("xcb")) {
        triedX11_ = true;
        setAttribute(Qt::WA_NativeWindow);
        if (frames_.showOnX11Window(static_cast<quint32>(winId()))) {
            setAttribute(Qt::WA_PaintOnScreen);
            setAttribute(Qt::WA_NoSystemBackground);
        }
    }
    updatePlace();
}

void VideoSurface::hideEvent(QHideEvent* /*event*/)
{
    updatePlace();
}

bool VideoSurface::event(QEvent* event)
{
    // The X window made anew (the surface moved to another window): the frames follow.
    if (event->type() == QEvent::WinIdChange && frames_.onX11Window()) {
        frames_.showOnX11Window(static_cast<quint32>(winId()));
    }
    return QWidget::event(event);
}

void VideoSurface::updatePlace()
{
    const qreal ratio = devicePixelRatioF();
    // Hidden, the frames are taken and dropped.
    const QRect picture = isVisible() ? pictureRect() : QRect();
    FramePlace place;
    place.picture =
        QRect((QPointF(picture.topLeft()) * ratio).toPoint(), (QSizeF(picture.size()) * ratio).toSize());
    place.surface = (QSizeF(size()) * ratio).toSize();
    place.rotation = rotation_;
    place.pixelRatio = ratio;
    frames_.setPlace(place);
}

QRect VideoSurface::pictureRect() const
{
    const QSize size =
        filling_ ? picture_.scaled(this->size(), Qt::KeepAspectRatio) : picture_.boundedTo(this->size());
    return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}
