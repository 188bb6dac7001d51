// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Where the program keeps its settings file and its movie list. A portable copy (one
// without the installed marker, see paths.h) whose folder can be written keeps both
// there. An installed copy always, for root too, and a portable one whose folder
// cannot be written (a read-only medium) leave them to the user's own places:
// flickbin.fil in the user's configuration folder for the program, movies.txt in the
// user's data folder for it, as the XDG base-directory rules give them ($XDG_CONFIG_HOME
// and $XDG_DATA_HOME when they are absolute paths, else ~/.config and ~/.local/share).
// The choice is made once, on first use at start-up, so a folder that turns read-only
// while the program runs is still the one written at shutdown, and the failure is told
// there.
QString SettingsFolder();
QString MovieListFolder();
// True when the user's own places are in use.
bool UsesUserFolders();
// When the user's own places are in use: creates each missing level of them private
// to the user (0700), and, for a read-only portable folder, copies the files it holds
// into them once, where the user has none yet, telling the user so. False, with the
// reason as the user reads it in *error, when there is no such place (HOME is not set)
// or one cannot be created or written.
bool MakeFoldersInUse(QString* error);
// Makes the next use choose again (the program folder or the environment has changed).
void ForgetFoldersInUse();
