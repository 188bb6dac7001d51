#include "player/windowfit.h"

#include "app/twips.h"

QSize FittedWindowSize(QSize videoWindow, int buttonHeight)
{
    // Summed in twips, as designed, and rounded to pixels once.
    const int height = ToTwips(videoWindow.height()) + ToTwips(buttonHeight) + 800;
    const int width = ToTwips(videoWindow.width()) + 500;
    return {Twips(width), Twips(height)};
}
