// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A panel that fills its area with its background colour behind the controls it holds
// and draws its caption, the window's status line, in the band below them.
class ElasticPanel : public QWidget
{
    Q_OBJECT

public:
    // A frame drawn inside the panel's edge.
    struct Bevel
    {
        QColor color{128, 128, 128};
        int width = 0;
    };

    explicit ElasticPanel(QWidget* parent = nullptr);

    QColor backColor() const { return backColor_; }
    void setBackColor(const QColor& color);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

    void setBevel(const Bevel& bevel);

    // The band below the lowest visible child, where the caption is drawn.
    QRect captionBand() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor backColor_{128, 128, 128};
    QString caption_;
    Bevel bevel_;
};
