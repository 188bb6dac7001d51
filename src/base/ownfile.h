// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The settings file and the movie list are the user's own files. They are read and
// written only when their name is a regular file, or a symbolic link that belongs to
// the user and ends at a regular file that the user owns (a dotfile manager's link).
// Anything else at the name (a device, a FIFO, a socket, a folder, another user's link
// or a link to another user's file) is neither read nor written: reading it could block
// or never end, and writing through it would damage a file that is not the user's.

#include <QByteArray>
#include <QString>

struct OwnFileCheck
{
    enum class Kind {
        Missing, // nothing at the name: it may be created there
        Usable,  // a regular file, or the user's own link to one
        Refused, // something else: neither read nor written
    };
    Kind kind = Kind::Missing;
    // The file that is read and replaced: the name itself, or where the link leads.
    QString target;
    // Why a refused name is not used, as the user reads it ("it is a device").
    QString reason;
};

// Looks at what the name is, without opening it.
OwnFileCheck CheckOwnFile(const QString& path);

enum class OwnFileRead { Read, Missing, Refused, Failed };

// Reads the file at the name if CheckOwnFile accepts it, never blocking on what is not
// a regular file. At most `limit` bytes are read when limit >= 0; *whole says whether
// that was all of it. On Refused and Failed, *error says why.
OwnFileRead ReadOwnFile(const QString& path, qint64 limit, QByteArray* data, bool* whole, QString* error);

// Opens the file at the name for reading if CheckOwnFile accepts it, as a descriptor
// (close-on-exec, never blocking on what is not a regular file); -1 with *error and
// *kind (Missing, Refused or Failed) otherwise.
int OpenOwnFileForReading(const QString& path, OwnFileRead* kind, QString* error);
