#pragma once

#include <QColor>

// The panel colour after the given number of clicks on the colour button: light grey
// after the first, teal after the eighth, and round again.
QColor PanelColour(int clicks);
