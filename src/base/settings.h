#pragma once

// The settings file "flickbin.fil": sections of lines, each section started by a
// header line "." followed by its name. The program keeps only the main section.

#include "base/globals.h"
#include "base/savefile.h"

#include <QByteArray>
#include <QString>

// Path of the settings file in the program folder.
QString SettingsPath();

// Fills the list from the named section of the file content. Reading starts after
// the header and ends at the end of the data, at the next header or when the list is
// full; the element after the last one read is cleared. A missing section, or a
// header with nothing after it, leaves the list as it was.
void ParseSection(const QByteArray& content, const QString& section, SettingsLines& list);

// Writes the section header (the name exactly as passed) and every element, one line each.
QByteArray FormatSection(const QString& section, const SettingsLines& list);

// The settings file is read up to this size: the main section lies far inside it, and
// a file without end (a link to /dev/zero) must not fill the memory.
inline constexpr qint64 kSettingsReadLimit = 1024 * 1024;

// Reads the named section from the open settings file, then rewinds it.
void ReadSection(const QString& section, SettingsLines& list);

// Appends the section to the settings file, creating the file when it is missing; the
// old content and the section are saved whole, as SaveFileWhole does. On failure
// returns false and says why in *error.
bool WriteSection(const QString& section, const SettingsLines& list, QString* error,
                  SaveSync sync = SaveSync::ToDisk);

// Rewrites the settings file from gSettings. The new content replaces the old file in
// one step, so a failure or a kill midway leaves the old file as it was; a failure is
// told with Retry and Cancel, and Retry saves again. A refused settings file is left alone.
void SaveSettings();
