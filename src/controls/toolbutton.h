// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "controls/stockpictures.h"

#include <QToolButton>

// A tool button of 360 x 330 twips showing a picture of the stock set. Its help text
// is also its tooltip and its accessible name.
class ToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ToolButton(QWidget* parent = nullptr);
    // A button at its designed place (in twips), named, with its picture and help text.
    ToolButton(QWidget* parent, const char* name, QPoint twips, StockPicture picture, const QString& help);

    StockPicture stockPicture() const { return stockPicture_; }
    void setStockPicture(StockPicture picture);

    QString helpText() const;
    void setHelpText(const QString& text);

protected:
    // Enter and Return click a focused button, as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // None of the set until one is given.
    StockPicture stockPicture_{0};
};
