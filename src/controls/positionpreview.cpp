// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/positionpreview.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <malloc.h>

namespace {

// The room between the picture and the bar, in pixels.
constexpr int kGap = 4;

// A frameless window that paints the picture with a thin frame, never takes the focus
// and lets the pointer through.
class PreviewPopup : public QWidget
{
public:
    explicit PreviewPopup(QWidget* parent)
        : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("positionPreview"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void setPicture(const QImage& picture)
    {
        picture_ = picture;
        resize(picture.size() + QSize(2, 2));
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::ToolTipText));
        painter.drawImage(1, 1, picture_);
    }

private:
    QImage picture_;
};

} // namespace

PositionPreview::PositionPreview(QWidget* bar)
    : QObject(bar)
    , bar_(bar)
    , popup_(new PreviewPopup(bar))
    , letGo_(new QTimer(this))
{
    letGo_->setSingleShot(true);
    letGo_->setInterval(kLetGoMs);
    connect(letGo_, &QTimer::timeout, this, [this] {
        engine_.reset();
        unavailable_ = false;
        // What its decoder held goes back to the system, not only to the allocator.
        malloc_trim(0);
    });
    bar_->installEventFilter(this);
}

// The engine goes before the window it tells.
PositionPreview::~PositionPreview() = default;

void PositionPreview::setLetGoMs(int milliseconds)
{
    letGo_->setInterval(milliseconds);
}

void PositionPreview::setClip(const QByteArray& path)
{
    if (path == path_) {
        return;
    }
    path_ = path;
    unavailable_ = false;
    picture_ = {};
    popup_->hide();
}

void PositionPreview::hoverAt(QPoint globalPos, double seconds)
{
    pointer_ = globalPos;
    hovering_ = true;
    if (path_.isEmpty()) {
        return;
    }
    letGo_->start();
    if (!engine_ && !unavailable_) {
        QString error;
        engine_ = CreateVideoPreviewEngine(this, &error);
        unavailable_ = !engine_;
    }
    if (engine_) {
        engine_->request(path_, seconds, kWidth);
    }
    // The last picture follows the pointer until the next one comes.
    if (popup_->isVisible()) {
        place();
    }
}

void PositionPreview::leave()
{
    hovering_ = false;
    popup_->hide();
}

bool PositionPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == bar_ && (event->type() == QEvent::Hide || event->type() == QEvent::Leave)) {
        // A held handle keeps its picture wherever the pointer goes.
        if (event->type() == QEvent::Hide || !(QApplication::mouseButtons() & Qt::LeftButton)) {
            leave();
        }
    }
    return QObject::eventFilter(watched, event);
}

void PositionPreview::previewReady(const QByteArray& path, double /*seconds*/, const QImage& picture)
{
    // A picture of another clip, or one that comes after the pointer left.
    if (path != path_ || !hovering_) {
        return;
    }
    picture_ = picture;
    if (picture.isNull()) {
        popup_->hide();
        return;
    }
    static_cast<PreviewPopup*>(popup_)->setPicture(picture);
    place();
    popup_->show();
}

void PositionPreview::place()
{
    // Centred over the pointer, above the bar, and whole on the bar's screen.
    const QRect bar(bar_->mapToGlobal(QPoint(0, 0)), bar_->size());
    QPoint at(pointer_.x() - popup_->width() / 2, bar.top() - kGap - popup_->height());
    if (const QScreen* screen = bar_->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() + 1 - popup_->width())));
        if (at.y() < room.top()) {
            at.setY(bar.bottom() + 1 + kGap);
        }
    }
    popup_->move(at);
}
