// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "book/entrymarks.h"

#include "base/paths.h"

#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

// Turns the state kept for an entry, and one look at its file, into text for the book. The look
// answers only Present or Missing, so NotReachable has to come from the caller. The text functions
// do no file access: they take state and presence as given, and add nothing for Unknown or
// Present.
FilePresence LookAtEntryFile(const QByteArray& path)
{
    struct stat status = {};
    // An empty path is answered without a stat. stat follows links, so a link to a regular file
    // passes, while a folder or a pipe counts as missing.
    if (path.isEmpty() || ::stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return FilePresence::Missing;
    }
    // Read permission from the one stat's own answer: asking again would cost a second
    // trip to a slow mount.
    const mode_t readable = status.st_uid == ::geteuid()   ? S_IRUSR
                            : status.st_gid == ::getegid() ? S_IRGRP
                                                           : S_IROTH;
    // The first class that matches decides alone: the user's own file with mode 0044 is Missing
    // though others may read it. Root is not held to the bits.
    return ::geteuid() == 0 || (status.st_mode & readable) != 0 ? FilePresence::Present
                                                                : FilePresence::Missing;
}

QString ClockText(double seconds)
{
    // The cap comes before the cast, since converting a double out of qint64's range is undefined.
    // 2530.9 gives 2530, shown as 0:42:10.
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(qMin(seconds, 1e9)) : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

namespace {

bool InProgress(const BookClipState& state)
{
    return state.place > 0.0;
}

} // namespace

QString MarkWords(const BookClipState& state, FilePresence presence)
{
    QStringList words;
    if (presence == FilePresence::Missing) {
        words << QStringLiteral("the file is missing");
    } else if (presence == FilePresence::NotReachable) {
        words << QStringLiteral("the file is not reachable");
    }
    if (state.watched) {
        words << QStringLiteral("watched");
    }
    if (InProgress(state)) {
        // A length of 0 means not known, so nothing is divided by it. 2530 of 7080 seconds gives
        // 36 %; a place beyond the length stays at 100 %.
        words << (state.length > 0.0 ? QStringLiteral("in progress, %1 % played")
                                           .arg(qRound(100.0 * qMin(1.0, state.place / state.length)))
                                     : QStringLiteral("in progress"));
    }
    return words.join(QStringLiteral(", "));
}

QStringList EntryStory(const QByteArray& path, const BookClipState& state, FilePresence presence)
{
    QStringList story{DisplayName(path)};
    if (presence == FilePresence::Missing) {
        story << QStringLiteral("the file is missing");
    } else if (presence == FilePresence::NotReachable) {
        story << QStringLiteral("the file is not reachable");
    }
    if (state.length > 0.0) {
        story << QStringLiteral("length ") + ClockText(state.length);
    }
    if (state.watched) {
        story << QStringLiteral("watched");
    }
    if (InProgress(state)) {
        story
            << (state.length > 0.0
                    ? QStringLiteral("left at %1 of %2").arg(ClockText(state.place), ClockText(state.length))
                    : QStringLiteral("left at %1").arg(ClockText(state.place)));
    }
    return story;
}
