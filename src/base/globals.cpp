#include "base/globals.h"

#include <QFile>

QString gApplicationTitle = gShortTitle;
SettingsLines gSettings;
QFile* gSettingsFileNum = nullptr;
bool gStartupDone = false;
bool gSettingsFileRefused = false;

QString gChooserPattern;
bool gChooserCancelled = false;
QByteArray gChooserResult;

std::array<QByteArray, kMovieSlots> gMoviePaths;

void ResetGlobals()
{
    gApplicationTitle = gShortTitle;
    gSettings = {};
    delete gSettingsFileNum;
    gSettingsFileNum = nullptr;
    gStartupDone = false;
    gSettingsFileRefused = false;
    gChooserPattern.clear();
    gChooserCancelled = false;
    gChooserResult.clear();
    gMoviePaths = {};
}
