// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "book/bookfile.h"

#include "base/lines.h"
#include "base/ownfile.h"
#include "base/savefile.h"

#include <QDir>

namespace {

// The list file's name as messages show it.
QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

OpenedBook OpenBookFile(const QString& path, int shownSlots)
{
    OpenedBook book;
    const auto tell = [&book](OpenedBook::Message::Kind kind, const QString& text) {
        book.messages.append({kind, text});
    };
    QByteArray data;
    bool whole = true;
    QString error;
    switch (ReadOwnFile(path, -1, &data, &whole, &error)) {
    case OwnFileRead::Read: break;
    case OwnFileRead::Missing:
        // A first run: created empty, never through a link that appeared meanwhile.
        if (!SaveFileWhole(path, QByteArray(), &error)) {
            tell(OpenedBook::Message::Kind::Warning,
                 QStringLiteral("The movie book %1 could not be created: %2\n"
                                "Movies added now may not be kept.")
                     .arg(Native(path), error));
        }
        break;
    case OwnFileRead::Refused:
    case OwnFileRead::Failed:
        book.readOnly = true;
        book.readOnlyReason = error;
        tell(OpenedBook::Message::Kind::Warning,
             QStringLiteral("The movie book %1 could not be read: %2\n"
                            "It will not be saved while the movie book is open, so "
                            "the file keeps what it holds.")
                 .arg(Native(path), error));
        break;
    }

    book.entries = ReadMovieList(data, &book.tail);
    if (book.entries.size() > shownSlots) {
        tell(OpenedBook::Message::Kind::Notice,
             QStringLiteral("The movie book %1 holds %2 movies, more than the %3 it can show. "
                            "The first %3 are shown; the others stay in the file as they are.")
                 .arg(Native(path))
                 .arg(book.entries.size())
                 .arg(shownSlots));
    }
    if (TailHoldsText(book.tail)) {
        // Told once, here: the part stays in the file through every save.
        const qsizetype stop = data.size() - book.tail.size();
        tell(OpenedBook::Message::Kind::Notice,
             QStringLiteral("Reading the movie book %1 stopped at line %2: an empty title, "
                            "or a title with no path after it, ends the list. The rest of "
                            "the file is kept unchanged but not shown.")
                 .arg(Native(path))
                 .arg(SplitLines(data.left(stop)).size() + 1));
    }
    return book;
}

QString BookFullText(int slots)
{
    return QStringLiteral("The movie book is full: it holds %1 movies, as many as it can. "
                          "Delete one before adding another.")
        .arg(slots);
}

QString LineBreakText(const QString& shownName)
{
    return QStringLiteral("%1 cannot be kept in the movie book: the movie book cannot "
                          "store a name that holds a line break.")
        .arg(shownName);
}

QString ReadOnlyBookText(const QString& path, const QString& reason)
{
    return QStringLiteral("The movie book %1 could not be read when it opened (%2), so it is "
                          "read-only: nothing can be added to it or deleted from it.\n"
                          "The file keeps what it holds. Mend it, then close the movie book "
                          "and open it again.")
        .arg(Native(path), reason);
}

QString BookSaveFailedText(const QString& path, const QString& error, bool closing)
{
    if (closing) {
        return QStringLiteral("The movie book could not be saved to %1: %2\n"
                              "The file was left as it was: the changes made since it "
                              "was last saved are not in it.")
            .arg(Native(path), error);
    }
    return QStringLiteral("The movie book could not be saved to %1: %2\n"
                          "The file was left as it was. The movie book keeps its "
                          "entries and saves them at the next change and when it "
                          "closes.")
        .arg(Native(path), error);
}
