// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "book/movielist.h"

#include "base/lines.h"

#include <algorithm>

namespace {

bool HasLineBreak(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n');
}

// A line of the data: its bytes, and where the next one starts.
struct Line
{
    QByteArray text;
    qsizetype next = 0;
};

Line LineOf(const QByteArray& data, qsizetype start)
{
    const LineSpan line = LineAt(data, start);
    return {data.mid(line.start, line.end - line.start), line.next};
}

} // namespace

QList<MovieEntry> ReadMovieList(const QByteArray& data, QByteArray* tail)
{
    QList<MovieEntry> entries;
    const qsizetype size = data.size();
    qsizetype stop = size;
    for (qsizetype at = 0; at < size;) {
        const Line title = LineOf(data, at);
        // A title that is the last line has no path after it: the list ends there.
        if (title.text.isEmpty() || title.next == size) {
            stop = at;
            break;
        }
        const Line path = LineOf(data, title.next);
        const Line third = path.next < size ? LineOf(data, path.next) : Line{{}, size};
        entries.append({title.text, path.text, third.text});
        at = third.next;
    }
    if (tail != nullptr) {
        *tail = data.mid(stop);
    }
    return entries;
}

QByteArray WriteMovieList(const QList<MovieEntry>& entries, const QByteArray& tail)
{
    QByteArray out;
    for (const MovieEntry& entry : entries) {
        AppendLine(out, entry.title);
        AppendLine(out, entry.path);
        AppendLine(out, entry.third);
    }
    out.append(tail);
    return out;
}

bool IsStorableEntry(const MovieEntry& entry)
{
    return !entry.title.isEmpty() && !HasLineBreak(entry.title) && !HasLineBreak(entry.path) &&
           !HasLineBreak(entry.third);
}

bool TailHoldsText(const QByteArray& tail)
{
    return std::any_of(tail.cbegin(), tail.cend(),
                       [](char c) { return c != '\r' && c != '\n' && c != ' ' && c != '\t'; });
}

QString ListedTitle(const QByteArray& title)
{
    // A byte is at most one character, so a short title is shown whole or cut after
    // decoding; a huge one has only its head decoded, which keeps it cheap.
    const qsizetype head = kListedTitleChars * 4;
    if (title.size() <= head) {
        QString shown = DisplayText(title);
        if (shown.size() <= kListedTitleChars) {
            return shown;
        }
        shown.truncate(kListedTitleChars);
        return shown + QChar(0x2026);
    }
    // The display rule looks at the whole title; the head is cut where a character
    // starts, so that a valid title's head stays valid.
    QString shown;
    if (title.isValidUtf8()) {
        qsizetype cut = head;
        while (cut > 0 && (static_cast<unsigned char>(title.at(cut)) & 0xc0) == 0x80) {
            --cut;
        }
        shown = QString::fromUtf8(title.left(cut));
    } else {
        shown = QString::fromLatin1(title.left(kListedTitleChars));
    }
    shown.truncate(kListedTitleChars);
    return shown + QChar(0x2026);
}
