// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <functional>

class QWidget;
class VideoWindow;

// What the player window's keys ask of the window itself; the rest they ask of its
// video window.
struct WindowKeyActions
{
    std::function<void()> toggleFullScreen;
    std::function<void()> leaveFullScreen;
    // The next file (1) or the one before (-1).
    std::function<void(int direction)> stepFile;
    // Saves the picture shown now.
    std::function<void()> takePicture;
};

// Keys of the whole window, whatever control has the focus (a focused tool button no
// longer takes Space for itself). Each that changes the film answers with a note on
// the picture.
void AddPlayerKeys(QWidget* window, VideoWindow* video, const WindowKeyActions& actions);

// The notes, as the picture shows them.
QString VolumeNote(int volume, bool muted);
QString SpeedNote(int speed);
// "Subtitles 0.3 s later", "Sound 0.1 s earlier", "Subtitles on time".
QString DelayNote(const QString& what, double seconds);
// "Subtitle size 110 %".
QString SubtitleSizeNote(int percent);
