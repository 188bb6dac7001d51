// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Runs the start-up steps once: the single-instance test, the removal of what killed
// saves left beside the two files, the installation check and the settings file.
// Returns false when the program must end now, without showing a window. A later
// call only sets the application title again.
bool StartUp();

// Opens the settings file and reads its main section, creating the file on the first
// run. Returns false when the program must end (the installation program was started,
// or the file can be neither opened nor created; the user has been told).
bool OpenSettings();

// True when the file's length can be obtained and is not zero. Never fails.
bool FileExists(const QString& path);
