// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The movie list file "movies.txt": three lines per entry (the title, the video file's
// path, a third line written empty), no header, no count. Titles, paths and third
// lines are kept as the bytes of the file, so an entry read and written back is
// byte-identical.

#include <QByteArray>
#include <QList>
#include <QString>

struct MovieEntry
{
    QByteArray title;
    QByteArray path;
    // The entry's third line as the file holds it. The program itself writes it empty,
    // but a hand-edited file may hold a note there, which must survive a save.
    QByteArray third = {};

    friend bool operator==(const MovieEntry&, const MovieEntry&) = default;
};

// The entries of a movie list file. Lines end with CR LF, LF or CR. Reading ends at the
// end of the data, at an empty title line, or at a title line with nothing after it in
// the data (that title is dropped). An entry whose third line, or even the line end
// after its path, is missing at the end of the data still counts.
//
// When tail is given it receives the bytes where reading stopped, from the start of
// the line that stopped it to the end of the data: they are not entries, but they are
// the user's, so a save writes them back unchanged (see WriteMovieList).
QList<MovieEntry> ReadMovieList(const QByteArray& data, QByteArray* tail = nullptr);

// The file content for the entries: title, path and third line each, every line ended
// with CR LF, then the tail as it was read. Entries must be storable (see
// IsStorableEntry). The tail read from a file starts at a line of its own and stops
// reading there again, so the written file reads back as the same entries and tail.
QByteArray WriteMovieList(const QList<MovieEntry>& entries, const QByteArray& tail = {});

// True when the entry reads back as itself from a movie list file: a title that is not
// empty, and none of its lines holding a line break. Every entry that ReadMovieList
// returns is storable.
bool IsStorableEntry(const MovieEntry& entry);

// True when the tail holds something a user would miss: more than line ends and
// blanks.
bool TailHoldsText(const QByteArray& tail);

// The title as the list shows it: whole up to kListedTitleChars characters, cut there
// with an ellipsis beyond. The list lays out every row's text, and a title of
// megabytes would freeze the window for seconds; the stored title stays whole.
inline constexpr qsizetype kListedTitleChars = 1000;
QString ListedTitle(const QByteArray& title);
