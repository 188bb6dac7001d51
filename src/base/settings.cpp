// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/settings.h"

#include "base/lines.h"
#include "base/ownfile.h"
#include "base/paths.h"
#include "base/savefile.h"
#include "base/seams.h"
#include "base/userfolders.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

QByteArray TrimTrailingBlanks(QByteArray text)
{
    while (text.endsWith(' ')) {
        text.chop(1);
    }
    return text;
}

QByteArray HeaderFor(const QString& section)
{
    return '.' + FileText(section);
}

QByteArrayView TextOf(const QByteArray& data, const LineSpan& line)
{
    return QByteArrayView(data).sliced(line.start, line.end - line.start);
}

bool IsHeader(QByteArrayView text)
{
    return text.startsWith('.');
}

// Appends a piece of the old file after another that was not next to it there,
// keeping their lines apart (see ParseSection).
void AppendKept(QByteArray& out, QByteArrayView piece)
{
    if (piece.isEmpty()) {
        return;
    }
    if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r')) {
        out.append("\r\n", 2);
    } else if (out.endsWith('\r') && piece.startsWith('\n')) {
        out.append('\n');
    }
    out.append(piece);
}

} // namespace

QString SettingsPath()
{
    return JoinPath(SettingsFolder(), gFileStem + QStringLiteral(".fil"));
}

void ParseSection(const QByteArray& content, const QString& section, SettingsLines& list, QByteArray* kept)
{
    const qsizetype size = content.size();
    const QByteArray wanted = '.' + TrimTrailingBlanks(FileText(section));
    qsizetype header = 0;
    qsizetype next = 0;
    bool found = false;
    while (header < size) {
        const LineSpan line = LineAt(content, header);
        const QByteArrayView text = TextOf(content, line);
        if (IsHeader(text) && TrimTrailingBlanks(text.toByteArray()) == wanted) {
            found = true;
            next = line.next;
            break;
        }
        header = line.next;
    }
    if (!found) {
        // Nothing of the file was taken.
        if (kept != nullptr) {
            *kept = content;
        }
        return;
    }
    // The list's lines end where `next` stands, the section's own lines at the next
    // header or the end of the data.
    if (next < size) {
        for (auto& element : list) {
            const LineSpan line = LineAt(content, next);
            if (next >= size || IsHeader(TextOf(content, line))) {
                element.clear();
                break;
            }
            element = TextOf(content, line).toByteArray();
            next = line.next;
        }
    }
    qsizetype sectionEnd = next;
    while (sectionEnd < size && !IsHeader(TextOf(content, LineAt(content, sectionEnd)))) {
        sectionEnd = LineAt(content, sectionEnd).next;
    }
    if (kept != nullptr) {
        const QByteArrayView whole(content);
        kept->clear();
        AppendKept(*kept, whole.sliced(next, sectionEnd - next));
        AppendKept(*kept, whole.first(header));
        AppendKept(*kept, whole.sliced(sectionEnd));
    }
}

QByteArray FormatSection(const QString& section, const SettingsLines& list, const QByteArray& kept)
{
    QByteArray out;
    AppendLine(out, HeaderFor(section));
    for (const auto& element : list) {
        AppendLine(out, element);
    }
    out.append(kept);
    return out;
}

void ReadSection(const QString& section, SettingsLines& list)
{
    if (gSettingsFileNum == nullptr || !gSettingsFileNum->isOpen()) {
        return;
    }
    QByteArray content = gSettingsFileNum->read(kSettingsReadLimit);
    // A failed read may have stopped anywhere: what follows is unknown.
    bool partial = gSettingsFileNum->error() != QFileDevice::NoError;
    if (content.size() == kSettingsReadLimit && !gSettingsFileNum->atEnd()) {
        // Cut at the limit: a line cut in two is no line of the file.
        const qsizetype end = std::max(content.lastIndexOf('\n'), content.lastIndexOf('\r'));
        content.truncate(end + 1);
        partial = true;
    }
    SettingsFileRecord record;
    ParseSection(content, section, list, &record.kept);
    record.partial = partial;
    if (partial) {
        record.asRead = list;
    } else {
        record.onDisk = content;
        record.onDiskKnown = true;
    }
    gSettingsFile = record;
    gSettingsFileNum->seek(0);
}

bool WriteSection(const QString& section, const SettingsLines& list, QString* error, SaveSync sync)
{
    // Appending, as the format wants, but through a whole new file: the name is
    // checked first and never written through another user's link.
    QByteArray content;
    bool whole = true;
    switch (ReadOwnFile(SettingsPath(), kSettingsReadLimit, &content, &whole, error)) {
    case OwnFileRead::Read:
        if (!whole) {
            *error = QStringLiteral("The file is larger than a settings file can be.");
            return false;
        }
        break;
    case OwnFileRead::Missing: content.clear(); break;
    case OwnFileRead::Refused:
    case OwnFileRead::Failed: return false;
    }
    return SaveFileWhole(SettingsPath(), content + FormatSection(section, list), error, sync);
}

void SaveSettings()
{
    delete gSettingsFileNum;
    gSettingsFileNum = nullptr;
    if (gSettingsFileRefused) {
        // Said at start-up: the name is not the user's file, and stays as it is.
        return;
    }

    const QString path = SettingsPath();
    if (gSettingsFile.partial) {
        // Only the head of the file is known: a rewrite would lose the rest, so the
        // file stays as it is. The program never changes the settings it read; should
        // they have changed, the user hears that they were not saved.
        if (gSettings != gSettingsFile.asRead) {
            Messages().warning(nullptr, gMessageCaption,
                               QStringLiteral("The settings could not be saved to %1:\n"
                                              "The file is larger than a settings file can be.\n\n"
                                              "The file keeps its earlier content.")
                                   .arg(QDir::toNativeSeparators(path)));
        }
        return;
    }
    const QByteArray content = FormatSection(QStringLiteral("main"), gSettings, gSettingsFile.kept);
    if (gSettingsFile.onDiskKnown && content == gSettingsFile.onDisk) {
        // Nothing to change, so nothing that could fail (a full disk, a read-only
        // folder) is tried.
        return;
    }
    QString error;
    // The last chance to keep the settings: the user may free space or fix the folder
    // and try again.
    while (!SaveFileWhole(path, content, &error)) {
        if (!Messages().retry(nullptr, gMessageCaption,
                              QStringLiteral("The settings could not be saved to %1:\n%2\n\n"
                                             "The file keeps its earlier content.")
                                  .arg(QDir::toNativeSeparators(path), error))) {
            return;
        }
    }
    gSettingsFile.onDisk = content;
    gSettingsFile.onDiskKnown = true;
}
