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

} // namespace

QString SettingsPath()
{
    return JoinPath(SettingsFolder(), gFileStem + QStringLiteral(".fil"));
}

void ParseSection(const QByteArray& content, const QString& section, SettingsLines& list)
{
    const QList<QByteArray> lines = SplitLines(content);
    const QByteArray wanted = '.' + TrimTrailingBlanks(FileText(section));
    qsizetype next = 0;
    bool found = false;
    while (next < lines.size()) {
        const QByteArray& line = lines.at(next++);
        if (line.startsWith('.') && TrimTrailingBlanks(line) == wanted) {
            found = true;
            break;
        }
    }
    if (!found || next >= lines.size()) {
        return;
    }
    for (auto& element : list) {
        if (next >= lines.size()) {
            element.clear();
            return;
        }
        element = lines.at(next++);
        if (element.startsWith('.')) {
            element.clear();
            return;
        }
    }
}

QByteArray FormatSection(const QString& section, const SettingsLines& list)
{
    QByteArray out;
    AppendLine(out, HeaderFor(section));
    for (const auto& element : list) {
        AppendLine(out, element);
    }
    return out;
}

void ReadSection(const QString& section, SettingsLines& list)
{
    if (gSettingsFileNum == nullptr || !gSettingsFileNum->isOpen()) {
        return;
    }
    QByteArray content = gSettingsFileNum->read(kSettingsReadLimit);
    if (content.size() == kSettingsReadLimit && !gSettingsFileNum->atEnd()) {
        // Cut at the limit: a line cut in two is no line of the file.
        const qsizetype end = std::max(content.lastIndexOf('\n'), content.lastIndexOf('\r'));
        content.truncate(end + 1);
    }
    ParseSection(content, section, list);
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
    const QByteArray content = FormatSection(QStringLiteral("main"), gSettings);
    QString error;
    // The last chance to keep the settings: the user may free space or fix the folder
    // and try again.
    while (!SaveFileWhole(path, content, &error)) {
        if (!Messages().retry(nullptr, gApplicationTitle,
                              QStringLiteral("The settings could not be saved to %1:\n%2\n\n"
                                             "The file keeps its earlier content.")
                                  .arg(QDir::toNativeSeparators(path), error))) {
            return;
        }
    }
}
