// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/failurenotice.h"

#include "base/seams.h"

// The first failure waits in warning() with shown_ set; calls made meanwhile raise more_ and
// rebuild the text from first_, so count lines replace one another.
FailureNotice::FailureNotice(CountLine countLine)
    : countLine_(std::move(countLine))
{
}

void FailureNotice::tell(QWidget* parent, const QString& caption, const QString& text)
{
    if (shown_) {
        ++more_;
        Messages().rewordWarning(first_ + QStringLiteral("\n\n") + countLine_(more_));
        return;
    }
    shown_ = true;
    more_ = 0;
    first_ = text;
    Messages().warning(parent, caption, text);
    shown_ = false;
}
