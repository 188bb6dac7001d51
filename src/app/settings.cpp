/*
 * Turns sections of the settings file into lists of lines and back. ParseSection and FormatSection
 * work on bytes alone, while ReadSection, WriteSection and SaveSettings add the file access.
 * ReadSection uses the shared handle gSettingsFileNum, which SaveSettings closes before it
 * replaces the whole file with a main section made from gSettings.
 */
#include "app/settings.h"

#include "app/lines.h"
#include "app/paths.h"
#include "app/savefile.h"
#include "app/seams.h"
#include "app/userfolders.h"

#include <QDir>
#include <QFile>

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
    // Trailing spaces are dropped on both sides of the comparison, so a header padded with spaces
    // still matches.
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
    // With four elements and the lines "a", "b" after the header, the first two are filled, the
    // third is cleared and the fourth keeps its earlier value. A line that starts with a dot ends
    // the section in the same way.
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
    ParseSection(gSettingsFileNum->readAll(), section, list);
    gSettingsFileNum->seek(0);
}

bool WriteSection(const QString& section, const SettingsLines& list, QString* error)
{
    QFile file(SettingsPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray data = FormatSection(section, list);
    // The write may only reach QFile's buffer; flushing here brings a full disk to light while it
    // can still be reported.
    if (file.write(data) != data.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    file.close();
    return true;
}

void SaveSettings()
{
    // From here on ReadSection finds no handle and leaves its list alone.
    delete gSettingsFileNum;
    gSettingsFileNum = nullptr;

    const QString path = SettingsPath();
    QString error;
    if (!SaveFileWhole(path, FormatSection(QStringLiteral("main"), gSettings), &error)) {
        Messages().warning(nullptr, gApplicationTitle,
                           QStringLiteral("The settings could not be saved to %1:\n%2\n\n"
                                          "The file keeps its earlier content.")
                               .arg(QDir::toNativeSeparators(path), error));
    }
}
