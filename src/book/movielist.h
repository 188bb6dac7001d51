#pragma once

// The movie list file "movies.txt": three lines per entry (the title, the video file's
// path, an empty line), no header, no count. Titles and paths are kept as the bytes
// of the file, so an entry read and written back is byte-identical.

#include <QByteArray>
#include <QList>
#include <QString>

struct MovieEntry
{
    QByteArray title;
    QByteArray path;

    friend bool operator==(const MovieEntry&, const MovieEntry&) = default;
};

// The entries of a movie list file. Lines end with CR LF, LF or CR. Reading ends at the
// end of the data, at an empty title line, or at a title line with nothing after it in
// the data (that title is dropped). The third line of an entry is skipped whatever it
// holds; an entry whose third line, or even the line end after its path, is missing
// at the end of the data still counts.
QList<MovieEntry> ReadMovieList(const QByteArray& data);

// The file content for the entries: title, path and an empty line each, every line
// ended with CR LF. Entries must be storable (see IsStorableEntry).
QByteArray WriteMovieList(const QList<MovieEntry>& entries);

// True when the entry reads back as itself from a movie list file: a title that is not
// empty, and neither title nor path holding a line break. Every entry that
// ReadMovieList returns is storable.
bool IsStorableEntry(const MovieEntry& entry);

// The title as the list shows it: whole up to kListedTitleChars characters, cut there
// with an ellipsis beyond. The list lays out every row's text, and a title of
// megabytes would freeze the window for seconds; the stored title stays whole.
inline constexpr qsizetype kListedTitleChars = 1000;
QString ListedTitle(const QByteArray& title);
