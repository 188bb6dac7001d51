// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/droppedfiles.h"

#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

bool HoldsControlByte(const QByteArray& name)
{
    return std::any_of(name.cbegin(), name.cend(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

QByteArray TrimmedOfSpaces(const QByteArray& line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line.at(begin) == ' ') {
        ++begin;
    }
    while (end > begin && line.at(end - 1) == ' ') {
        --end;
    }
    return line.mid(begin, end - begin);
}

} // namespace

QByteArray FileOfUri(const QByteArray& uri)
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
        const QByteArray host = rest.mid(2, slash - 2).toLower();
        if (!host.isEmpty() && host != "localhost" &&
            host != QSysInfo::machineHostName().toLower().toUtf8()) {
            return {};
        }
        rest = rest.mid(slash);
    }
    const QByteArray path = QByteArray::fromPercentEncoding(rest);
    return path.startsWith('/') && !HoldsControlByte(path) ? path : QByteArray();
}

QList<QByteArray> DroppedFiles(const QMimeData* data)
{
    QList<QByteArray> files;
    if (data == nullptr) {
        return files;
    }
    if (data->hasFormat(kUriList)) {
        for (QByteArray uri : data->data(kUriList).split('\n')) {
            // Lines end in CR LF; only spaces around a URI are let go, as any other
            // control byte takes its whole line with it.
            if (uri.endsWith('\r')) {
                uri.chop(1);
            }
            uri = TrimmedOfSpaces(uri);
            if (uri.isEmpty() || uri.startsWith('#')) {
                continue;
            }
            if (const QByteArray path = FileOfUri(uri); !path.isEmpty()) {
                files.append(path);
            }
        }
        return files;
    }
    // Handed as URLs only: their encoded form is read by the same rule.
    for (const QUrl& url : data->urls()) {
        if (const QByteArray path = FileOfUri(url.toEncoded()); !path.isEmpty()) {
            files.append(path);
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
