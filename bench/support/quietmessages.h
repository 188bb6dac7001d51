// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Message boxes for benchmarks that build the program's windows in their own process:
// a message box would wait for a user who is not there, so each one is written to
// standard error instead and counted.

#include "base/seams.h"

#include <cstdio>

namespace bench {

class QuietMessages final : public MessageBoxes
{
public:
    QuietMessages() { SetMessages(this); }
    ~QuietMessages() override { SetMessages(nullptr); }
    QuietMessages(const QuietMessages&) = delete;
    QuietMessages& operator=(const QuietMessages&) = delete;

    void notice(QWidget* /*parent*/, const QString& caption, const QString& text) override
    {
        say(caption, text);
    }
    void warning(QWidget* /*parent*/, const QString& caption, const QString& text) override
    {
        say(caption, text);
    }
    bool confirm(QWidget* /*parent*/, const QString& caption, const QString& text) override
    {
        say(caption, text);
        return true;
    }
    bool retry(QWidget* /*parent*/, const QString& caption, const QString& text) override
    {
        say(caption, text);
        return false;
    }

    int shown = 0;

private:
    void say(const QString& caption, const QString& text)
    {
        ++shown;
        std::fprintf(stderr, "message box: %s: %s\n", qPrintable(caption), qPrintable(text));
    }
};

} // namespace bench
