#include "app/savefile.h"

#include <QSaveFile>

bool SaveFileWhole(const QString& path, const QByteArray& content, QString* error)
{
    QSaveFile file(path);
    // Unbuffered, so that a full disk fails the write itself: a buffered write that
    // fails only when flushed would still let commit() put a short file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = file.errorString();
        return false;
    }
    qint64 written = 0;
    while (written < content.size()) {
        // A short write is followed by another, which reports why it stopped.
        const qint64 count = file.write(content.constData() + written, content.size() - written);
        if (count <= 0) {
            *error = file.errorString();
            file.cancelWriting();
            return false;
        }
        written += count;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
