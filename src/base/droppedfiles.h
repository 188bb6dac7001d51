#pragma once

// Files dragged onto a window from a file manager.

#include <QByteArray>
#include <QList>

class QMimeData;

// The local files that the dropped data names, in the order given, each as its name's
// bytes: names are taken from the URI list's own percent-encoded bytes, so a name that
// is not valid UTF-8 arrives unchanged. Anything but a local file is left out.
QList<QByteArray> DroppedFiles(const QMimeData* data);

// The title a dropped file gets: its name without folder and without its last
// extension ("/films/My Movie.mkv" gives "My Movie"); a name that only begins with a
// dot keeps it (".clip").
QByteArray TitleOfFile(const QByteArray& path);
