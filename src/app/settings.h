#pragma once

// The settings file "flickbin.fil": sections of lines, each section started by a
// header line "." followed by its name. The program keeps only the main section.

#include "app/globals.h"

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

// Reads the named section from the open settings file, then rewinds it.
void ReadSection(const QString& section, SettingsLines& list);

// Appends the section to the settings file, creating the file when it is missing.
// On failure returns false and says why in *error.
bool WriteSection(const QString& section, const SettingsLines& list, QString* error);

// Rewrites the settings file from gSettings. The new content replaces the old file in
// one step, so a failure or a kill midway leaves the old file as it was; the user is
// told of a failure.
void SaveSettings();
