// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Application-wide constants and state, shared by every window.

#include "base/version.h"

#include <QByteArray>
#include <QString>

#include <array>

class QFile;

// The program's full title: caption of the movie book, the chooser and message boxes.
inline const QString gAppTitle = QStringLiteral("Flickbin " FLICKBIN_VERSION);
// The program's bare name: the caption of what is told before start-up has put the
// full title in place.
inline const QString gProgramName = QStringLiteral("Flickbin");
// Stem of the settings file name.
inline const QString gFileStem = QStringLiteral("flickbin");

// The caption that message boxes without one of their own carry: gProgramName until
// start-up has succeeded, gAppTitle from then on.
extern QString gMessageCaption;

inline constexpr int kSettingsLineCount = 31;
using SettingsLines = std::array<QByteArray, kSettingsLineCount>;

// The main section of the settings file, read at start-up and written back at shutdown.
extern SettingsLines gSettings;
// The settings file, open for reading from the end of start-up until shutdown.
extern QFile* gSettingsFileNum;
extern bool gStartupDone;
// The settings file's name holds something that is not the user's own file (a device,
// a pipe, another user's link): the settings stay in memory and it is never written.
extern bool gSettingsFileRefused;

// What start-up read of the settings file, for writing it back at shutdown.
struct SettingsFileRecord
{
    // The bytes that reading did not take into gSettings (other sections, the main
    // section's lines past the last one it holds), written back after the main section.
    QByteArray kept;
    // The file as read at start-up or last saved, when known: a save that would
    // write the same bytes again is left out.
    QByteArray onDisk;
    bool onDiskKnown = false;
    // Only the head of the file was read (it is larger than a settings file can be,
    // or reading failed): what lies beyond is not known, so the file is never
    // rewritten. asRead is the main section as it was read from it.
    bool partial = false;
    SettingsLines asRead;
};
extern SettingsFileRecord gSettingsFile;

// The chooser request: the requester sets the pattern, shows the chooser, then reads the answer.
extern QString gChooserPattern;
extern bool gChooserCancelled;
// The chosen file's full path as the system's bytes: the same bytes are stored and opened.
extern QByteArray gChooserResult;

// Slot i holds the video file path of the movie book's entry at position i, as raw bytes.
inline constexpr int kMovieSlots = 1001;
extern std::array<QByteArray, kMovieSlots> gMoviePaths;

// Puts every variable above back to its state at process start (tests use it).
void ResetGlobals();
