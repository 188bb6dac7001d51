// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Pictures of the moment: where they go and what they are named (SaveAsNewFile in
// savefile.h writes them). Paths are bytes throughout.

#include <QByteArray>
#include <QString>

// The user's pictures folder, as xdg-user-dirs gives it: the last XDG_PICTURES_DIR line of
// the user-dirs.dirs content, "$HOME/..." under the home folder or an absolute path;
// anything else (relative, another variable, no such line) leaves the default,
// home/Pictures. Empty when home is no absolute path.
QByteArray PicturesFolderOf(const QByteArray& userDirs, const QByteArray& home);
// The same for this user: user-dirs.dirs read from $XDG_CONFIG_HOME (when absolute),
// else ~/.config; a file that cannot be read leaves the default.
QByteArray PicturesFolder();

// "0-12-35": whole hours, minutes and seconds of the time, as a file name may hold it.
QByteArray PictureTime(double seconds);
// The name of the picture of a clip at a time: the clip's file name without its
// extension, the time, and from the second on the number of the try:
// "ep01 0-12-35.png", "ep01 0-12-35 (2).png". A long clip name is cut so the whole
// name fits a file system's 255 bytes, never inside a UTF-8 character.
QByteArray PictureFileName(const QByteArray& clipPath, double seconds, int number);

// A path as the note on the picture shows it: under the home folder as "~/...".
QString ShownPicturePath(const QByteArray& path, const QByteArray& home);
