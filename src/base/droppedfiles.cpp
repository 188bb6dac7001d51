#include "base/droppedfiles.h"

#include <QFile>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// The path of a file: URI, or empty when the URI names no local file.
QByteArray LocalPath(const QByteArray& uri)
{
    if (!uri.toLower().startsWith("file:")) {
        return {};
    }
    QByteArray rest = uri.mid(5);
    if (rest.startsWith("//")) {
        const qsizetype slash = rest.indexOf('/', 2);
        if (slash < 0) {
            return {};
        }
        const QByteArray host = rest.mid(2, slash - 2);
        if (!host.isEmpty() && host.toLower() != "localhost" &&
            host.toLower() != QSysInfo::machineHostName().toLower().toUtf8()) {
            return {};
        }
        rest = rest.mid(slash);
    }
    const QByteArray path = QByteArray::fromPercentEncoding(rest);
    return path.startsWith('/') ? path : QByteArray();
}

} // namespace

QList<QByteArray> DroppedFiles(const QMimeData* data)
{
    QList<QByteArray> files;
    if (data == nullptr) {
        return files;
    }
    if (data->hasFormat(kUriList)) {
        for (const QByteArray& line : data->data(kUriList).split('\n')) {
            const QByteArray uri = line.trimmed();
            if (uri.isEmpty() || uri.startsWith('#')) {
                continue;
            }
            if (const QByteArray path = LocalPath(uri); !path.isEmpty()) {
                files.append(path);
            }
        }
        return files;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            files.append(QFile::encodeName(url.toLocalFile()));
        }
    }
    return files;
}

QByteArray TitleOfFile(const QByteArray& path)
{
    QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot > 0) {
        name.truncate(dot);
    }
    return name;
}
