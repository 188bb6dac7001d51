// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "player/colourcycle.h"

#include <array>

QColor PanelColour(int clicks)
{
    static const std::array<QColor, 8> kCycle{
        QColor(0, 128, 128),   // teal
        QColor(192, 192, 192), // light grey
        QColor(128, 0, 0),     // dark red
        QColor(128, 128, 0),   // olive
        QColor(0, 0, 255),     // blue
        QColor(0, 0, 0),       // black
        QColor(255, 255, 0),   // yellow
        QColor(255, 255, 255), // white
    };
    const int index = ((clicks % 8) + 8) % 8;
    return kCycle.at(static_cast<std::size_t>(index));
}
