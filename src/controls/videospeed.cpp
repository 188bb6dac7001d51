// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/videospeed.h"

#include "controls/videowindow.h"

#include <QtGlobal>

#include <cmath>

int SteppedSpeed(int speed, int steps)
{
    double stepped = qBound(kSlowestSpeed, speed, kFastestSpeed);
    // Step by step, each rounded to the per mille, so that a step back undoes a step
    // forward exactly.
    for (int step = 0; step < qAbs(steps); ++step) {
        stepped = qBound<double>(kSlowestSpeed, std::round(steps > 0 ? stepped * 1.1 : stepped / 1.1),
                                 kFastestSpeed);
    }
    return static_cast<int>(stepped);
}

void VideoWindow::setSpeed(int speed)
{
    const int before = settings_.speed;
    settings_.speed = qBound(kSlowestSpeed, speed, kFastestSpeed);
    playBar_->setSpeed(settings_.speed);
    if (engine_) {
        engine_->setSpeed(settings_.speed);
    }
    if (settings_.speed != before) {
        Q_EMIT speedChanged(settings_.speed);
    }
}

void VideoWindow::stepSpeed(int steps)
{
    setSpeed(SteppedSpeed(settings_.speed, steps));
}
