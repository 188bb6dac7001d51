// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QObject;

// What the file system says of a clip before it is opened: whether it is a file that
// can be played, and the subtitle files beside it.
struct ClipLook
{
    enum class Kind { Playable, Missing, NotAFile, NoAnswer };
    Kind kind = Kind::NoAnswer;
    QList<QByteArray> subtitles;

    // Why the clip cannot be played, for the user; empty when it can.
    QString problem() const;
};

// Asks the file system now, on the calling thread.
ClipLook LookAtClip(const QByteArray& path);

// Asks it on a thread of its own, since a path on a disk or a share that has gone may
// not answer at all, and hands the answer to `answered` on the receiver's thread; once
// `patienceMs` have passed without one, the answer is NoAnswer. Called at most once,
// and never after the receiver has gone. A look that never returns only holds its own
// thread. `look` is what asks: LookAtClip unless a test stands in for the file system.
using ClipLooker = std::function<ClipLook(const QByteArray& path)>;
void LookAtClipLater(QObject* receiver, const QByteArray& path, int patienceMs,
                     std::function<void(const ClipLook&)> answered, ClipLooker look = LookAtClip);
