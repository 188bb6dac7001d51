// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <functional>

class QWidget;

// Tells failures of one kind one message box at a time. A failure that arrives while
// the box of an earlier one is up (let in by the box's own event loop: a second start,
// the desktop's media controls, a drop) is counted in that box instead of opening
// another over it, so no stream of input can stack boxes for the user to click away.
class FailureNotice
{
public:
    // The line added for the failures counted since the box came up, given their number.
    using CountLine = std::function<QString(int more)>;

    explicit FailureNotice(CountLine countLine);

    // Shows the text in a warning, or counts it in the one that is up; returns once the
    // box the first call opened has been closed.
    void tell(QWidget* parent, const QString& caption, const QString& text);

private:
    CountLine countLine_;
    bool shown_ = false;
    int more_ = 0;
    QString first_;
};
