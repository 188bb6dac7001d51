// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/picturefit.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

QSize FitPicture(QSize display, int zoomPercent, QSize bounds)
{
    if (display.isEmpty()) {
        return {};
    }
    double width = display.width() * (zoomPercent / 100.0);
    double height = display.height() * (zoomPercent / 100.0);
    if (bounds.width() > 0 && bounds.height() > 0) {
        const double scale = std::min({1.0, bounds.width() / width, bounds.height() / height});
        width *= scale;
        height *= scale;
    }
    // Rounded down, so that the picture never crosses the bounds.
    return {std::max(1, static_cast<int>(std::floor(width + 1e-6))),
            std::max(1, static_cast<int>(std::floor(height + 1e-6)))};
}
