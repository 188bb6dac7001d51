// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QPoint>
#include <QProxyStyle>
#include <QSlider>

#include <functional>

// A click on the position bar's groove moves the position to the click, as users of
// media players expect, instead of a page step.
class JumpToClickStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};

// The play bar's position bar: its wheel and the pointer over it are told to the play
// bar, and the wheel never moves the handle, which follows only where playback is.
// Chapters' starts are marked on its groove.
class PositionSlider : public QSlider
{
public:
    explicit PositionSlider(QWidget* parent);

    // Whole notches of the wheel, forward when positive; parts of one add up.
    std::function<void(int notches)> wheeled;
    // The pointer's place on the screen and the time under it, or under the held handle.
    std::function<void(QPoint globalPos, int value)> hovered;
    // Where the chapters start, in the bar's values.
    void setMarks(const QList<int>& marks);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The value the handle's centre would have at this x, as a click there sets it.
    int valueAt(int x) const;

    QList<int> marks_;
    int wheelDelta_ = 0;
};
