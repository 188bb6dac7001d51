#pragma once

#include <QSize>

// The player window's client size for a video window of the given size: the video
// window's height plus the button's and a margin of 800 twips, its width plus 500.
QSize FittedWindowSize(QSize videoWindow, int buttonHeight);
