#include "app/savefile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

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

bool IsLeftoverOfSave(const QString& name, const QString& savedName)
{
    // QSaveFile's temporary file is named after the file: "name.XXXXXX", each X an
    // ASCII letter of either case, drawn at random.
    constexpr qsizetype kRandomPart = 6;
    if (name.size() != savedName.size() + 1 + kRandomPart || !name.startsWith(savedName) ||
        name.at(savedName.size()) != QLatin1Char('.')) {
        return false;
    }
    bool upper = false;
    bool lower = false;
    for (qsizetype i = savedName.size() + 1; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        upper = upper || (c >= u'A' && c <= u'Z');
        lower = lower || (c >= u'a' && c <= u'z');
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) {
            return false;
        }
    }
    // A word in one case ("movies.txt.backup") is the user's own copy far more likely
    // than a random part (1 in 32 of those): it is kept.
    return upper && lower;
}

QStringList RemoveLeftoversOfSaves(const QString& folder, const QStringList& savedNames)
{
    QStringList removed;
    const QDir dir(folder);
    // Links and folders are not what a save leaves: only plain files go.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        const bool leftover =
            std::any_of(savedNames.begin(), savedNames.end(),
                        [&name](const QString& saved) { return IsLeftoverOfSave(name, saved); });
        if (leftover && QFile::remove(dir.filePath(name))) {
            removed.append(name);
        }
    }
    return removed;
}
