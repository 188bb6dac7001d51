// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

// The folder of the running executable, where the settings file and the movie list
// of a portable copy live while it can be written (see userfolders.h). Tests point it
// at a temporary folder.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);

// The name of the empty file that the system-wide install puts beside the executable.
// It, not whether the folder can be written, makes a copy an installed one: root can
// write the system's program folder, and must not keep its files there.
QString InstalledMarkerName();
bool InstalledSystemWide();
// Where the user guide lies: beside the executable in a portable copy, in the
// package's own data folder (PREFIX/share/flickbin) in an installed one.
QString GuideFolder();

// Joins a folder and a name with one separator: none is added when the folder
// already ends with one, as the root "/" does.
QString JoinPath(const QString& folder, const QString& name);
// The same for paths as the system's bytes, which are what is stored and opened.
QByteArray JoinNativePath(const QByteArray& folder, const QByteArray& name);

// A file name or path as the user reads it: decoded as UTF-8, or, when the bytes are
// not valid UTF-8 (names from old archives and FAT media), one character per byte as
// Latin-1, so that no byte turns into the same replacement mark. Only for showing:
// the bytes are what is kept.
QString DisplayName(const QByteArray& name);

// The process's current folder as bytes; empty when it cannot be had.
QByteArray CurrentFolder();
