// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMargins>
#include <QSize>

// The player window's client size for a video window of the given size: the video
// window's height plus the button's and a margin of 800 twips, its width plus 500.
QSize FittedWindowSize(QSize videoWindow, int buttonHeight);

// The largest video window whose player window, with the frame the window system
// draws around it, fits the available area of the screen.
QSize LargestVideoWindow(QSize available, QMargins frame, int buttonHeight);

// The narrowest video window whose player window still holds its whole tool row,
// whose right edge is given, with the row's margin on the right as on the left.
int NarrowestVideoWindow(int toolRowRight);
