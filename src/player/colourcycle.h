// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>

// The panel colour after the given number of clicks on the colour button: light grey
// after the first, teal after the eighth, and round again.
QColor PanelColour(int clicks);
