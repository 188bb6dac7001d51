#include "controls/videosurface.h"

#include "controls/videoengine.h"

#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <cstdlib>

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
    update();
}

bool VideoSurface::renderFrom(VideoEngine& engine)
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
    update();
    return true;
}

void VideoSurface::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QImage& shown = image();
    const QRect picture = pictureRect();
    if (shown.isNull() || picture.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QRegion around = QRegion(rect()).subtracted(picture);
    for (const QRect& band : around) {
        painter.fillRect(band, Qt::black);
    }
    painter.drawImage(picture, shown);
}

QRect VideoSurface::pictureRect() const
{
    const QSize size =
        filling_ ? picture_.scaled(this->size(), Qt::KeepAspectRatio) : picture_.boundedTo(this->size());
    return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}
