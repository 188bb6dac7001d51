// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the movie book tells of each entry's file: the marks before its title, the words
// that say the same, and the entry's story for its tooltip and the status line.

#include "book/playerbook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

// Whether an entry's path names a file that can be read now, as far as the book knows.
enum class FilePresence { Unknown, Present, Missing, NotReachable };

// One stat of the path's bytes: a regular file the user may read is present.
FilePresence LookAtEntryFile(const QByteArray& path);
using PresenceLook = std::function<FilePresence(const QByteArray& path)>;

// The marks of an entry, as its list item answers them to the delegate that draws them.
inline constexpr int kWatchedRole = Qt::UserRole + 1;
// The share played (0 to 1) of a file with a kept place; -1 for none.
inline constexpr int kPlayedShareRole = Qt::UserRole + 2;
inline constexpr int kPresenceRole = Qt::UserRole + 3;

// Seconds as the book shows a time: 0:42:10.
QString ClockText(double seconds);
// The marks in words, for the accessible description: "watched", "in progress, 36 %
// played", "the file is missing"; empty for none.
QString MarkWords(const BookClipState& state, FilePresence presence);
// The entry's story, a line each: its path, its length once known, then "watched", "left
// at 0:42:10 of 1:58:00", "the file is missing" or "the file is not reachable".
QStringList EntryStory(const QByteArray& path, const BookClipState& state, FilePresence presence);
