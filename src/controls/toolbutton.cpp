// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/toolbutton.h"

#include "controls/contexthelp.h"
#include "controls/stockpictures.h"
#include "controls/twips.h"

#include <QKeyEvent>

ToolButton::ToolButton(QWidget* parent)
    : QToolButton(parent)
{
    resize(Twips(360), Twips(330));
    setIconSize(QSize(Twips(360) - 6, Twips(330) - 6));
    setFocusPolicy(Qt::StrongFocus);
    SetTag(this, QString());
}

ToolButton::ToolButton(QWidget* parent, const char* name, QPoint twips, StockPicture picture,
                       const QString& help)
    : ToolButton(parent)
{
    setObjectName(QLatin1String(name));
    move(Twips(twips.x()), Twips(twips.y()));
    setStockPicture(picture);
    setHelpText(help);
}

void ToolButton::setStockPicture(StockPicture picture)
{
    stockPicture_ = picture;
    setIcon(StockPictureIcon(picture));
}

QString ToolButton::helpText() const
{
    return Hwnd2TagText(this);
}

void ToolButton::setHelpText(const QString& text)
{
    SetTag(this, text);
    setToolTip(text);
    setAccessibleName(text);
}

void ToolButton::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat()) {
            animateClick();
        }
        event->accept();
        return;
    }
    QToolButton::keyPressEvent(event);
}
