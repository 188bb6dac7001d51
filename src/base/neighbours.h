// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A clip's neighbours: the files that come before and after it, as a viewer of a series
// expects ("ep2" before "ep10").

#include <QByteArray>
#include <QList>

// Whether the name ends in an extension of a file that plays as a clip: the video and
// audio formats the desktop entry offers to open, in any case.
bool IsPlayableName(const QByteArray& name);

// Natural order: runs of digits compare by their value, everything else without regard
// to case (ASCII), then byte for byte, so that no two names are equal.
bool NaturallyBefore(const QByteArray& a, const QByteArray& b);

// The playable files of a folder's listing (names, not paths), hidden ones left out, in
// natural order.
QList<QByteArray> PlayableInOrder(QList<QByteArray> names);

// The clip's neighbour among the files: the next one (direction 1) or the one before
// (-1); empty when there is none, or the clip is not among them.
QByteArray NeighbourOf(const QList<QByteArray>& files, const QByteArray& clip, int direction);
