// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSize>

// The size at which a picture of the given displayed size is shown: zoomed by the
// percentage, then scaled down, keeping its aspect, until it fits the bounds. An
// empty bounds size sets no bound. Never smaller than one pixel each way.
QSize FitPicture(QSize display, int zoomPercent, QSize bounds);
