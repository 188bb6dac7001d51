// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Text files are bytes in the system's 8-bit character set. Lines are written with
// CR LF and read with CR LF, LF or CR; a line read and written back is byte-identical.

#include <QByteArray>
#include <QList>
#include <QString>

// Splits file content into lines. A last line without a line end counts; a line end at
// the very end of the data does not start another line.
QList<QByteArray> SplitLines(const QByteArray& data);

// Where a line of the data lies: its text from `start` to `end`, and where the line
// after it starts (past its line end: CR LF, LF or CR), as SplitLines divides it.
struct LineSpan
{
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};
// The line that starts at `start`, which lies within the data.
LineSpan LineAt(const QByteArray& data, qsizetype start);

// Appends one line and its CR LF to the output.
void AppendLine(QByteArray& out, const QByteArray& line);

// Text of a file line as shown on the screen, and back. Lines are kept as bytes and
// only decoded for display, so a round trip never alters a stored line. Shown as
// DisplayName shows a name: UTF-8 when the bytes are valid UTF-8, else Latin-1.
QString DisplayText(const QByteArray& line);
QByteArray FileText(const QString& text);
