// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// For benchmarks that build the program's windows in their own process: no lock against
// other copies, and a wait for a widget's first paint.

#include "base/seams.h"
#include "support/benchsupport.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

namespace bench {

// The benchmark is not a copy of the program: it never waits for, or locks out, one.
class NoOtherCopies final : public InstanceGuard
{
public:
    bool claim() override { return true; }
};

// Runs the event loop until the widget is painted, that is until its window has been
// mapped and exposed and the widget drawn into it; fails the benchmark after 5 s.
inline void WaitUntilPainted(QWidget* widget)
{
    struct Watch : QObject
    {
        QEventLoop loop;
        bool painted = false;
        bool eventFilter(QObject* /*watched*/, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !painted) {
                painted = true;
                loop.quit();
            }
            return false;
        }
    } watch;
    widget->installEventFilter(&watch);
    QTimer::singleShot(5000, &watch.loop, &QEventLoop::quit);
    watch.loop.exec();
    widget->removeEventFilter(&watch);
    if (!watch.painted) {
        Fail(QStringLiteral("%1 was not painted within 5 s")
                 .arg(widget->objectName().isEmpty() ? QStringLiteral("a window") : widget->objectName()));
    }
}

} // namespace bench
