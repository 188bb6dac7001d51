#pragma once

#include <QString>

// Where the program keeps its settings file and its movie list. A program folder that
// can be written keeps both, as a portable copy always has. One that cannot (installed
// system-wide, a read-only medium) leaves them to the user's own places: flickbin.fil
// in the user's configuration folder for the program, movies.txt in the user's data
// folder for it. The choice is made once, on first use at start-up, so a folder that
// turns read-only while the program runs is still the one written at shutdown, and the
// failure is told there.
QString SettingsFolder();
QString MovieListFolder();
// True when the user's own places are in use.
bool UsesUserFolders();
// Creates the user's folders when they are in use and missing. False, with the
// reason in *error, when one cannot be created.
bool MakeFoldersInUse(QString* error);
// Makes the next use choose again (the program folder has changed).
void ForgetFoldersInUse();
