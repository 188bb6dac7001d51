// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Modules: libraries of the program's own, beside the executable, loaded at run time so
// that no start waits for what they link. Each exports one function that returns its
// interface, a struct whose first member is `int interfaceVersion`, the version of the
// interface it was built for.

#include <QString>
#include <QtGlobal>

// How a kind of module is named when one is refused.
struct ModuleWords
{
    // What a library without the entry is not: "a video engine module".
    QString kind;
    // What one of another interface version is: "a video engine".
    QString versioned;
    // What the user can do about that: "install the engine that came with it".
    QString remedy;
};

// The file of this name beside the executable. Call once the application object stands.
QString ProgramModulePath(const QString& fileName);

// The library at `path`, loaded and kept loaded (a thread may still be inside it when the
// program ends), and its exported function `entry`; nullptr, with *error, when it cannot
// be loaded or exports no such function. Safe on any thread.
QFunctionPointer LoadModuleEntry(const QString& path, const char* entry, const ModuleWords& words,
                                 QString* error);

// Why a module of interface version `offered` is refused where `needed` is.
QString ModuleVersionRefusal(const QString& path, int offered, int needed, const ModuleWords& words);

// The interface of the module at `path`, when it loads, exports `entry` and was built for
// `version`; else nullptr, with *error.
template <typename Interface>
const Interface* LoadModule(const QString& path, const char* entry, int version, const ModuleWords& words,
                            QString* error)
{
    const QFunctionPointer function = LoadModuleEntry(path, entry, words, error);
    if (function == nullptr) {
        return nullptr;
    }
    const Interface* offered = reinterpret_cast<const Interface* (*)()>(function)();
    if (offered->interfaceVersion != version) {
        *error = ModuleVersionRefusal(path, offered->interfaceVersion, version, words);
        return nullptr;
    }
    return offered;
}
