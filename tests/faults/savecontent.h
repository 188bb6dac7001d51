// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The two versions of the settings and of the movie book that the saving process
// writes in turn, so that after a kill each file must hold one of them whole. They
// differ in length, so a file cut short or mixed from both is seen.

#include "base/globals.h"

#include <QByteArray>

namespace faults {

inline constexpr int kSaverEntries = 40;

inline SettingsLines SettingsVersion(int version)
{
    SettingsLines lines;
    for (int i = 0; i < kSettingsLineCount; ++i) {
        lines.at(static_cast<std::size_t>(i)) = version == 0
                                                    ? QByteArray(1500, static_cast<char>('a' + i % 26))
                                                    : "v1 line " + QByteArray::number(i);
    }
    return lines;
}

inline QByteArray MovieTitle(int index)
{
    return "Movie " + QByteArray::number(index);
}

inline QByteArray MoviePath(int version, int index)
{
    return version == 0 ? "/films/" + QByteArray(2000, static_cast<char>('a' + index % 26)) + ".mkv"
                        : "/f/" + QByteArray::number(index) + ".mkv";
}

} // namespace faults
