// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/stockpictures.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QRandomGenerator>

#include <array>

namespace {

// Every picture is drawn on a 20 x 18 grid, scaled to the target rectangle.
constexpr qreal kGridWidth = 20.0;
constexpr qreal kGridHeight = 18.0;

const QColor kOutline(40, 40, 40);

void DrawAdd(QPainter& p)
{
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(QColor(40, 160, 60));
    QPainterPath plus;
    plus.addRect(8, 2, 4, 14);
    plus.addRect(3, 7, 14, 4);
    p.drawPath(plus.simplified());
}

void DrawDelete(QPainter& p)
{
    p.setPen(QPen(QColor(120, 0, 0), 4.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 3.5), QPointF(15.5, 14.5));
    p.drawLine(QPointF(15.5, 3.5), QPointF(4.5, 14.5));
    p.setPen(QPen(QColor(220, 30, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 3.5), QPointF(15.5, 14.5));
    p.drawLine(QPointF(15.5, 3.5), QPointF(4.5, 14.5));
}

// Drawn in strokes rather than as a letter: the first picture that needed a font would
// make the window's first paint wait for the font database to be read.
void DrawQuestionMark(QPainter& p, const QRectF& box, const QColor& color)
{
    const qreal height = box.height() * 0.62;
    const qreal stroke = height * 0.2;
    const qreal bowl = height * 0.5;
    const QPointF top(box.center().x(), box.center().y() - height / 2);
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath hook;
    const QRectF circle(top.x() - bowl / 2, top.y(), bowl, bowl);
    hook.arcMoveTo(circle, 160);
    hook.arcTo(circle, 160, -250);
    hook.lineTo(top.x(), top.y() + height * 0.68);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(top.x(), top.y() + height - stroke * 0.6), stroke * 0.65, stroke * 0.65);
    p.restore();
}

void DrawHelp(QPainter& p)
{
    p.setPen(QPen(QColor(0, 40, 120), 0.8));
    p.setBrush(QColor(30, 90, 210));
    p.drawEllipse(QRectF(2.5, 1.5, 15, 15));
    DrawQuestionMark(p, QRectF(2.5, 1.5, 15, 15), Qt::white);
}

void DrawOpen(QPainter& p)
{
    p.setPen(QPen(QColor(120, 90, 0), 0.8));
    p.setBrush(QColor(220, 180, 40));
    p.drawPolygon(QPolygonF({{1.5, 4}, {7, 4}, {8.5, 5.5}, {16.5, 5.5}, {16.5, 15.5}, {1.5, 15.5}}));
    p.setBrush(QColor(250, 220, 90));
    p.drawPolygon(QPolygonF({{4, 8.5}, {19, 8.5}, {16.5, 15.5}, {1.5, 15.5}}));
}

void DrawPrint(QPainter& p)
{
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 1.5, 9, 7));
    p.setBrush(QColor(150, 150, 150));
    p.drawRoundedRect(QRectF(1.5, 7.5, 17, 7), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 12.5, 9, 4));
    p.setPen(QPen(QColor(60, 60, 60), 0.7));
    p.drawLine(QPointF(7, 3.5), QPointF(13, 3.5));
    p.drawLine(QPointF(7, 5.5), QPointF(13, 5.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 200, 60));
    p.drawEllipse(QRectF(15, 9, 2, 2));
}

void DrawExit(QPainter& p)
{
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(QColor(140, 90, 40));
    p.drawRect(QRectF(2.5, 1.5, 9, 15));
    p.setBrush(QColor(20, 20, 20));
    p.drawRect(QRectF(4, 3, 6, 12));
    p.setPen(QPen(QColor(200, 30, 30), 0.8));
    p.setBrush(QColor(230, 50, 50));
    p.drawPolygon(QPolygonF({{8, 7}, {13, 7}, {13, 4}, {19, 9}, {13, 14}, {13, 11}, {8, 11}}));
}

void DrawBubbleHelp(QPainter& p)
{
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(QColor(255, 255, 224));
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1.5, 1.5, 17, 11), 3, 3);
    QPainterPath tail;
    tail.addPolygon(QPolygonF({{5, 11}, {4, 16.5}, {10, 11}}));
    p.drawPath(bubble.united(tail));
    DrawQuestionMark(p, QRectF(1.5, 1.5, 17, 11), QColor(0, 0, 0));
}

void DrawView(QPainter& p)
{
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(QColor(50, 50, 50));
    p.drawRect(QRectF(1.5, 2.5, 17, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(3 + i * 4, 3.5, 2, 1.5));
        p.drawRect(QRectF(3 + i * 4, 13, 2, 1.5));
    }
    p.setPen(QPen(QColor(0, 90, 0), 0.7));
    p.setBrush(QColor(60, 210, 80));
    p.drawPolygon(QPolygonF({{7.5, 6}, {13.5, 9}, {7.5, 12}}));
}

void DrawColours(QPainter& p)
{
    const std::array<QColor, 4> colours{QColor(230, 40, 40), QColor(250, 220, 30), QColor(40, 170, 60),
                                        QColor(40, 90, 230)};
    p.setPen(QPen(kOutline, 0.8));
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colours.at(static_cast<std::size_t>(i)));
        const int column = i % 2;
        const int row = i / 2;
        p.drawRect(QRectF(2.5 + column * 8, 1.5 + row * 8, 7, 7));
    }
}

void DrawBook(QPainter& p)
{
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(QColor(120, 30, 30));
    p.drawRect(QRectF(3.5, 1.5, 13, 15));
    p.setBrush(QColor(240, 235, 215));
    p.drawRect(QRectF(6.5, 4.5, 8, 4));
    p.setPen(QPen(QColor(70, 10, 10), 1.5));
    p.drawLine(QPointF(5, 1.5), QPointF(5, 16.5));
}

// A blue-screened monitor on a stand: the program's icon.
void DrawMonitor(QPainter& p)
{
    p.setPen(QPen(kOutline, 0.7));
    p.setBrush(QColor(190, 190, 190));
    p.drawRoundedRect(QRectF(1.5, 1, 17, 12.5), 1.2, 1.2);
    p.setBrush(QColor(20, 60, 200));
    p.drawRect(QRectF(3, 2.5, 14, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 160, 255));
    p.drawRect(QRectF(4, 3.5, 5, 1));
    p.setPen(QPen(kOutline, 0.7));
    p.setBrush(QColor(160, 160, 160));
    p.drawPolygon(QPolygonF({{8, 13.5}, {12, 13.5}, {13, 15.5}, {7, 15.5}}));
    p.drawRect(QRectF(4.5, 15.5, 11, 1.5));
}

// A marbled notebook with a blank label: the movie book's icon.
void DrawNotebook(QPainter& p)
{
    const QRectF cover(3.5, 0.8, 13.5, 16.4);
    p.setPen(QPen(kOutline, 0.7));
    p.setBrush(QColor(30, 30, 30));
    p.drawRect(cover);
    // Marbling: a fixed scatter of light flecks, the same every time it is drawn.
    QRandomGenerator flecks(1234);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 235, 235));
    for (int i = 0; i < 60; ++i) {
        const qreal x = cover.left() + flecks.bounded(cover.width() - 1.0);
        const qreal y = cover.top() + flecks.bounded(cover.height() - 1.0);
        const qreal size = 0.4 + flecks.bounded(0.9);
        p.drawEllipse(QRectF(x, y, size, size * 0.7));
    }
    p.setBrush(QColor(20, 20, 20));
    p.drawRect(QRectF(3.5, 0.8, 2, 16.4));
    p.setPen(QPen(kOutline, 0.6));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 4, 7, 4));
}

// The play bar's pictures, drawn rather than taken from the icon theme: looking a
// theme icon up reads the theme's index from disk before the first paint.
void DrawPlay(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawPolygon(QPolygonF({{6, 3}, {16, 9}, {6, 15}}));
}

void DrawStop(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(QRectF(5, 4, 10, 10));
}

void DrawMenu(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    for (int i = 0; i < 3; ++i) {
        p.drawRect(QRectF(4, 4 + i * 4, 12, 2));
    }
}

void DrawOnGrid(QPainter& painter, const QRectF& rect, void (*draw)(QPainter&))
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal scale = qMin(rect.width() / kGridWidth, rect.height() / kGridHeight);
    painter.translate(rect.center().x() - kGridWidth * scale / 2,
                      rect.center().y() - kGridHeight * scale / 2);
    painter.scale(scale, scale);
    draw(painter);
    painter.restore();
}

using DrawFunction = void (*)(QPainter&);

DrawFunction DrawerFor(StockPicture picture)
{
    switch (picture) {
    case StockPicture::Add: return DrawAdd;
    case StockPicture::Delete: return DrawDelete;
    case StockPicture::Help: return DrawHelp;
    case StockPicture::Open: return DrawOpen;
    case StockPicture::Print: return DrawPrint;
    case StockPicture::Exit: return DrawExit;
    case StockPicture::BubbleHelp: return DrawBubbleHelp;
    case StockPicture::View: return DrawView;
    case StockPicture::Colours: return DrawColours;
    case StockPicture::Book: return DrawBook;
    }
    return nullptr;
}

// Paints at whatever size and scale Qt asks for, so the pictures stay sharp.
class DrawnIconEngine final : public QIconEngine
{
public:
    explicit DrawnIconEngine(DrawFunction draw)
        : draw_(draw)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State /*state*/) override
    {
        if (mode == QIcon::Disabled) {
            painter->setOpacity(0.4);
        }
        DrawOnGrid(*painter, rect, draw_);
    }

    // A window draws its icon at five sizes each time it is made (the movie book on
    // every opening); a picture comes out the same every time, so it is drawn once.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QString key = QStringLiteral("flickbin-picture-%1-%2x%3-%4")
                                .arg(reinterpret_cast<quintptr>(draw_))
                                .arg(size.width())
                                .arg(size.height())
                                .arg(static_cast<int>(mode));
        QPixmap pixmap;
        if (QPixmapCache::find(key, &pixmap)) {
            return pixmap;
        }
        pixmap = QPixmap(size);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        }
        QPixmapCache::insert(key, pixmap);
        return pixmap;
    }

    // The sizes a window hands the window system, those of title bars, task bars and
    // window switchers. Asked for none, Qt would draw and send 128 x 128 as well, which
    // is three times the drawing of all the others and delays every window's showing.
    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        return {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    }

    QIconEngine* clone() const override { return new DrawnIconEngine(draw_); }

private:
    DrawFunction draw_;
};

} // namespace

QIcon StockPictureIcon(StockPicture picture)
{
    const DrawFunction draw = DrawerFor(picture);
    return draw == nullptr ? QIcon() : QIcon(new DrawnIconEngine(draw));
}

QIcon ProgramIcon()
{
    return QIcon(new DrawnIconEngine(DrawMonitor));
}

QIcon BookIcon()
{
    return QIcon(new DrawnIconEngine(DrawNotebook));
}

QIcon PlayBarIcon(PlayBarPicture picture)
{
    switch (picture) {
    case PlayBarPicture::Play: return QIcon(new DrawnIconEngine(DrawPlay));
    case PlayBarPicture::Stop: return QIcon(new DrawnIconEngine(DrawStop));
    case PlayBarPicture::Menu: return QIcon(new DrawnIconEngine(DrawMenu));
    }
    return QIcon();
}
