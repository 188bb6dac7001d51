// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The settings file "flickbin.fil": sections of lines, each section started by a
// header line "." followed by its name. The program uses only the main section; the
// rest of the file is written back as it was read.

#include "base/globals.h"
#include "base/savefile.h"

#include <QByteArray>
#include <QString>

// Path of the settings file, in the folder chosen at start-up (SettingsFolder): the
// program folder, or the user's own configuration folder.
QString SettingsPath();

// Fills the list from the named section of the file content. Reading starts after
// the header and ends at the end of the data, at the next header or when the list is
// full; the element after the last one read is cleared. A missing section, or a
// header with nothing after it, leaves the list as it was.
//
// When kept is given it receives every byte of the content that became neither the
// section's header nor an element of the list, as it was: first the section's own
// lines past the last one the list holds (so that they stay in the section), then
// what came before the header, then what came after the section. Where two of these
// meet, their lines are kept apart: a last line without its line end gets CR LF, and
// a CR that would run into the LF after it, as one CR LF, becomes CR LF itself.
void ParseSection(const QByteArray& content, const QString& section, SettingsLines& list,
                  QByteArray* kept = nullptr);

// Writes the section header (the name exactly as passed) and every element, one line
// each, then the kept bytes as they are. The kept bytes that ParseSection gave start
// after the list's last line when read again, so the written content reads back as
// the same list and the same kept bytes.
QByteArray FormatSection(const QString& section, const SettingsLines& list, const QByteArray& kept = {});

// The settings file is read up to this size: the main section lies far inside it, and
// a file without end (a link to /dev/zero) must not fill the memory.
inline constexpr qint64 kSettingsReadLimit = qint64{1024} * 1024;

// Reads the named section from the open settings file, then rewinds it. What the file
// holds besides is recorded in gSettingsFile for SaveSettings.
void ReadSection(const QString& section, SettingsLines& list);

// Appends the section to the settings file, creating the file when it is missing; the
// old content and the section are saved whole, as SaveFileWhole does. On failure
// returns false and says why in *error.
bool WriteSection(const QString& section, const SettingsLines& list, QString* error,
                  SaveSync sync = SaveSync::ToDisk);

// Rewrites the settings file from gSettings: the main section, then what start-up
// read of the file besides, byte for byte. The new content replaces the old file in
// one step, so a failure or a kill midway leaves the old file as it was; a failure is
// told with Retry and Cancel, and Retry saves again. Content that is the same as the
// file's, as read or last saved, is not written at all. A refused settings file, and
// one that was not read whole, are left alone.
void SaveSettings();
