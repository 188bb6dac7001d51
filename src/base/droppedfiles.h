// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Files the desktop hands over: dragged onto a window from a file manager, or named by
// a file: URI.

#include <QByteArray>
#include <QList>

class QMimeData;

// The local file a file: URI names, as its name's bytes: the URI's own percent-encoded
// bytes decoded, so that a name that is not valid UTF-8 arrives unchanged. Empty for
// another scheme, another machine, a relative name, and a name holding a control byte
// (NUL, 0x01 to 0x1F, 0x7F): no file from the desktop is named so, and such a name
// would not be opened, shown or stored as the bytes it claims.
QByteArray FileOfUri(const QByteArray& uri);

// The local files that the dropped data names, in the order given, each as FileOfUri
// gives it. Anything but a local file is left out.
QList<QByteArray> DroppedFiles(const QMimeData* data);

// The title a dropped file gets: its name without folder and without its last
// extension ("/films/My Movie.mkv" gives "My Movie"); a name that only begins with a
// dot keeps it (".clip").
QByteArray TitleOfFile(const QByteArray& path);
