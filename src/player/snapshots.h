// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/failurenotice.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

class QWidget;
class VideoWindow;

// Pictures of the moment: the frame shown, at the clip's own displayed size, saved as a
// PNG in the user's pictures folder under Flickbin/, named after the clip and the time.
// The picture is encoded and written on a worker thread, so a large one never holds the
// window; the note on the picture says where it went, and a failure is told in a box.
class Snapshots final : public QObject
{
public:
    explicit Snapshots(QWidget* window, VideoWindow* video);

    // Saves the picture shown now, or says there is none.
    void take();

    // What a save came to: the path written, or why not.
    struct Outcome
    {
        QByteArray path;
        // Where it was to go, and why it did not.
        QByteArray folder;
        QString error;
    };
    // Encodes the picture and writes it into the folder as a new file named after the
    // clip and the time. Runs off the GUI thread.
    static Outcome Save(const QImage& picture, const QByteArray& folder, const QByteArray& clip,
                        double seconds);

private:
    void told(const Outcome& outcome);

    QWidget* window_;
    VideoWindow* video_;
    // A key held down on a full disk opens one box, not one a picture.
    FailureNotice failures_;
};
