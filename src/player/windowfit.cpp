// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "player/windowfit.h"

#include "controls/twips.h"

QSize FittedWindowSize(QSize videoWindow, int buttonHeight)
{
    // Summed in twips, as designed, and rounded to pixels once.
    const int height = ToTwips(videoWindow.height()) + ToTwips(buttonHeight) + 800;
    const int width = ToTwips(videoWindow.width()) + 500;
    return {Twips(width), Twips(height)};
}

QSize LargestVideoWindow(QSize available, QMargins frame, int buttonHeight)
{
    const QSize client(available.width() - frame.left() - frame.right(),
                       available.height() - frame.top() - frame.bottom());
    QSize video(client.width() - Twips(500), client.height() - buttonHeight - Twips(800));
    // The fit rounds through twips: step back until the window it makes fits.
    for (int i = 0; i < 4 && video.width() > 1; ++i) {
        if (FittedWindowSize(video, buttonHeight).width() <= client.width()) {
            break;
        }
        video.rwidth() -= 1;
    }
    for (int i = 0; i < 4 && video.height() > 1; ++i) {
        if (FittedWindowSize(video, buttonHeight).height() <= client.height()) {
            break;
        }
        video.rheight() -= 1;
    }
    return video.expandedTo({1, 1});
}

int NarrowestVideoWindow(int toolRowRight)
{
    // The row starts 120 twips from the left edge.
    return qMax(0, toolRowRight + Twips(120) - Twips(500));
}
