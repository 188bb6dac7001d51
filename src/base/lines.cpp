// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/lines.h"

#include "base/paths.h"

QList<QByteArray> SplitLines(const QByteArray& data)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype size = data.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data.at(i);
        if (c != '\n' && c != '\r') {
            continue;
        }
        lines.append(data.mid(start, i - start));
        if (c == '\r' && i + 1 < size && data.at(i + 1) == '\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < size) {
        lines.append(data.mid(start));
    }
    return lines;
}

LineSpan LineAt(const QByteArray& data, qsizetype start)
{
    const qsizetype size = data.size();
    qsizetype end = start;
    while (end < size && data.at(end) != '\n' && data.at(end) != '\r') {
        ++end;
    }
    qsizetype next = end;
    if (next < size) {
        next += data.at(next) == '\r' && next + 1 < size && data.at(next + 1) == '\n' ? 2 : 1;
    }
    return {start, end, next};
}

void AppendLine(QByteArray& out, const QByteArray& line)
{
    out.append(line);
    out.append("\r\n", 2);
}

QString DisplayText(const QByteArray& line)
{
    // One rule for every name and title on the screen, the chooser's included.
    return DisplayName(line);
}

QByteArray FileText(const QString& text)
{
    return text.toLocal8Bit();
}
