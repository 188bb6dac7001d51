// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/globals.h"

#include <QFile>

QString gMessageCaption = gProgramName;
SettingsLines gSettings;
QFile* gSettingsFileNum = nullptr;
bool gStartupDone = false;
bool gSettingsFileRefused = false;
SettingsFileRecord gSettingsFile;

QString gChooserPattern;
bool gChooserCancelled = false;
QByteArray gChooserResult;

std::array<QByteArray, kMovieSlots> gMoviePaths;

void ResetGlobals()
{
    gMessageCaption = gProgramName;
    gSettings = {};
    delete gSettingsFileNum;
    gSettingsFileNum = nullptr;
    gStartupDone = false;
    gSettingsFileRefused = false;
    gSettingsFile = {};
    gChooserPattern.clear();
    gChooserCancelled = false;
    gChooserResult.clear();
    gMoviePaths = {};
}
