// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

QString ProgramModulePath(const QString& fileName)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
}

QFunctionPointer LoadModuleEntry(const QString& path, const char* entry, const ModuleWords& words,
                                 QString* error)
{
    // Never unloaded: the library object only names it.
    QLibrary library(path);
    if (!library.load()) {
        *error = library.errorString();
        return nullptr;
    }
    const QFunctionPointer function = library.resolve(entry);
    if (function == nullptr) {
        *error = QStringLiteral("%1 is not %2: %3")
                     .arg(QDir::toNativeSeparators(path), words.kind, library.errorString());
    }
    return function;
}

QString ModuleVersionRefusal(const QString& path, int offered, int needed, const ModuleWords& words)
{
    return QStringLiteral("%1 is %2 of interface version %3, but this program needs version %4: %5")
        .arg(QDir::toNativeSeparators(path), words.versioned)
        .arg(offered)
        .arg(needed)
        .arg(words.remedy);
}
