// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Layout numbers are kept in twips, as the windows were designed; Qt works in
// logical pixels and scales those on HiDPI screens.

#include <QRect>
#include <QSize>

inline constexpr int kTwipsPerPixel = 15;

constexpr int Twips(int twips)
{
    // Round half away from zero, as the window system rounds fractions of a twip.
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

constexpr int ToTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

inline QRect TwipsRect(int left, int top, int width, int height)
{
    return {Twips(left), Twips(top), Twips(width), Twips(height)};
}
