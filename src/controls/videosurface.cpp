// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/videosurface.h"

#include "controls/videoengine.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <cstdlib>
#include <cstring>

namespace {

// libmpv's software renderer works fastest on 64-byte aligned rows.
constexpr int kRowAlignment = 64;

QImage MakeAlignedImage(QSize size)
{
    const qsizetype stride =
        (static_cast<qsizetype>(size.width()) * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    const auto bytes = static_cast<std::size_t>(stride * size.height());
    void* data =
        std::aligned_alloc(kRowAlignment, (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment);
    if (data == nullptr) {
        return {};
    }
    QImage image(
        static_cast<uchar*>(data), size.width(), size.height(), stride, QImage::Format_RGB32,
        [](void* memory) { std::free(memory); }, data);
    image.fill(Qt::black);
    return image;
}

} // namespace

VideoSurface::VideoSurface(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoSurface::setPicture(QSize size, int rotation)
{
    if (size != picture_ || rotation != rotation_) {
        picture_ = size;
        rotation_ = rotation;
        clear();
    }
}

void VideoSurface::setFilling(bool filling)
{
    if (filling != filling_) {
        filling_ = filling;
        update();
    }
}

void VideoSurface::clear()
{
    image_ = QImage();
    upright_ = QImage();
    hasPicture_ = false;
    imageCurrent_ = false;
    update();
}

const QImage& VideoSurface::image()
{
    if (hasPicture_ && !imageCurrent_ && engine_ != nullptr) {
        renderImage(*engine_);
    }
    return rotation_ == 0 ? image_ : upright_;
}

bool VideoSurface::renderFrom(VideoEngine& engine)
{
    engine_ = &engine;
    if (pictureRect().isEmpty()) {
        return false;
    }
    // Painted now, so that the frame is taken while the engine offers it; the paint
    // renders it straight to the screen where it can.
    direct_ = Direct::Asked;
    repaint();
    const Direct painted = direct_;
    direct_ = Direct::No;
    if (painted == Direct::Drawn) {
        imageCurrent_ = false;
        hasPicture_ = true;
        return true;
    }
    if (painted == Direct::DrawnFromImage) {
        return true;
    }
    // Not painted (the window is not on the screen): kept for when it is.
    if (!renderImage(engine)) {
        return false;
    }
    update();
    return true;
}

bool VideoSurface::renderImage(VideoEngine& engine)
{
    const qreal ratio = devicePixelRatioF();
    const QSize shown = (QSizeF(pictureRect().size()) * ratio).toSize();
    if (shown.isEmpty()) {
        return false;
    }
    // The engine renders the picture unturned; it is turned here.
    const QSize pixels = rotation_ % 180 == 0 ? shown : shown.transposed();
    if (image_.size() != pixels) {
        // Kept only once rendered: an unrendered one would show whatever the memory held.
        QImage resized = MakeAlignedImage(pixels);
        if (resized.isNull() || !engine.render(resized)) {
            return false;
        }
        image_ = std::move(resized);
    } else if (!engine.render(image_)) {
        return false;
    }
    image_.setDevicePixelRatio(ratio);
    if (rotation_ != 0) {
        upright_ = image_.transformed(QTransform().rotate(rotation_));
        upright_.setDevicePixelRatio(ratio);
    }
    imageCurrent_ = true;
    hasPicture_ = true;
    return true;
}

bool VideoSurface::renderStraight(QPainter& painter, const QRegion& region, QRect picture)
{
    // Only a picture painted whole (nothing over it, none of it outside the paint), upright
    // and pixel for pixel, onto an image: anything else is drawn from the surface's image.
    QPaintEngine* paintEngine = painter.paintEngine();
    QPaintDevice* device = paintEngine != nullptr ? paintEngine->paintDevice() : nullptr;
    const QTransform toDevice = painter.deviceTransform();
    if (rotation_ != 0 || engine_ == nullptr || device == nullptr || device->devType() != QInternal::Image ||
        toDevice.type() > QTransform::TxTranslate || !QRegion(picture).subtracted(region).isEmpty()) {
        return false;
    }
    const QRect target = toDevice.mapRect(picture);
    // The clip that keeps the paint off the widgets lying over this one.
    const QRegion clip = paintEngine->systemClip();
    if (!clip.isEmpty() && !QRegion(target).subtracted(clip).isEmpty()) {
        return false;
    }
    auto* screen = static_cast<QImage*>(device);
    const qsizetype stride = screen->bytesPerLine();
    // The engine may write past the picture's right edge up to the end of its last row
    // (libmpv leaves that to its scalers): what lies there is kept and put back.
    const qsizetype first = target.top() * stride + static_cast<qsizetype>(target.left()) * 4;
    const qsizetype rowBytes = static_cast<qsizetype>(target.width()) * 4;
    const qsizetype last = first + target.height() * stride;
    // The engine's pixels are those drawImage() copies there from the surface's image;
    // X11's backing store is premultiplied ARGB on a 24-bit window.
    const bool sameBytes =
        screen->format() == QImage::Format_RGB32 || screen->format() == QImage::Format_ARGB32_Premultiplied;
    if (!sameBytes || toDevice.dx() != qRound(toDevice.dx()) || toDevice.dy() != qRound(toDevice.dy()) ||
        !screen->rect().contains(target) || last > screen->sizeInBytes()) {
        return false;
    }
    // Written where the paint engine writes; bits() could detach the store's image.
    auto* bits = const_cast<uchar*>(screen->constBits());
    const qsizetype gap = stride - rowBytes;
    kept_.resize(gap * target.height());
    for (int row = 0; row < target.height(); ++row) {
        std::memcpy(kept_.data() + row * gap, bits + first + row * stride + rowBytes, gap);
    }
    QImage straight(bits + first, target.width(), target.height(), stride, QImage::Format_RGB32);
    const bool rendered = engine_->render(straight);
    for (int row = 0; row < target.height(); ++row) {
        std::memcpy(bits + first + row * stride + rowBytes, kept_.constData() + row * gap, gap);
    }
    return rendered;
}

void VideoSurface::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect picture = pictureRect();
    if (!hasPicture_ && direct_ == Direct::No) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QRegion around = QRegion(rect()).subtracted(picture);
    for (const QRect& band : around) {
        painter.fillRect(band, Qt::black);
    }
    if (direct_ == Direct::Asked) {
        if (renderStraight(painter, event->region(), picture)) {
            direct_ = Direct::Drawn;
            return;
        }
        // The new frame goes into the image instead.
        if (engine_ != nullptr && renderImage(*engine_)) {
            direct_ = Direct::DrawnFromImage;
        }
    }
    const QImage& shown = image();
    if (shown.isNull() || picture.isEmpty() || !imageCurrent_) {
        painter.fillRect(picture, Qt::black);
        return;
    }
    painter.drawImage(picture, shown);
}

QRect VideoSurface::pictureRect() const
{
    const QSize size =
        filling_ ? picture_.scaled(this->size(), Qt::KeepAspectRatio) : picture_.boundedTo(this->size());
    return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}
