#include "book/movielist.h"

#include "app/lines.h"

namespace {

bool HasLineBreak(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n');
}

} // namespace

QList<MovieEntry> ReadMovieList(const QByteArray& data)
{
    const QList<QByteArray> lines = SplitLines(data);
    QList<MovieEntry> entries;
    for (qsizetype i = 0; i < lines.size(); i += 3) {
        const QByteArray& title = lines.at(i);
        // A title that is the last line has no path after it: the list ends there.
        if (title.isEmpty() || i + 1 == lines.size()) {
            break;
        }
        entries.append({title, lines.at(i + 1)});
    }
    return entries;
}

QByteArray WriteMovieList(const QList<MovieEntry>& entries)
{
    QByteArray out;
    for (const MovieEntry& entry : entries) {
        AppendLine(out, entry.title);
        AppendLine(out, entry.path);
        AppendLine(out, QByteArray());
    }
    return out;
}

bool IsStorableEntry(const MovieEntry& entry)
{
    return !entry.title.isEmpty() && !HasLineBreak(entry.title) && !HasLineBreak(entry.path);
}

QString ListedTitle(const QByteArray& title)
{
    // Decoding only the head keeps a huge title cheap; a byte is at most one character.
    const qsizetype head = kListedTitleChars * 4;
    QString shown = DisplayText(title.left(head));
    if (shown.size() <= kListedTitleChars && title.size() <= head) {
        return shown;
    }
    shown.truncate(kListedTitleChars);
    return shown + QChar(0x2026);
}
