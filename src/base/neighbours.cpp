// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/neighbours.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Those of the desktop entry's types, by their usual extensions.
constexpr std::array<std::string_view, 39> kPlayableExtensions{
    "3g2",  "3gp", "aac", "ac3", "aif", "aiff", "ape", "asf",  "avi", "divx", "dv",   "flac", "flv",
    "m2ts", "m4a", "m4v", "mka", "mkv", "mov",  "mp2", "mp3",  "mp4", "mpc",  "mpeg", "mpg",  "mts",
    "nut",  "oga", "ogg", "ogm", "ogv", "opus", "rm",  "rmvb", "ts",  "wav",  "webm", "wma",  "wmv"};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// -1, 0 or 1 as a sorts before, with or after b by digits' values and letters' case.
int NaturalCompare(const QByteArray& a, const QByteArray& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a.at(i)) && IsDigit(b.at(j))) {
            // Leading zeros say nothing of the value.
            qsizetype startA = i;
            qsizetype startB = j;
            while (startA < a.size() - 1 && a.at(startA) == '0' && IsDigit(a.at(startA + 1))) {
                ++startA;
            }
            while (startB < b.size() - 1 && b.at(startB) == '0' && IsDigit(b.at(startB + 1))) {
                ++startB;
            }
            qsizetype endA = startA;
            qsizetype endB = startB;
            while (endA < a.size() && IsDigit(a.at(endA))) {
                ++endA;
            }
            while (endB < b.size() && IsDigit(b.at(endB))) {
                ++endB;
            }
            if (endA - startA != endB - startB) {
                return endA - startA < endB - startB ? -1 : 1;
            }
            if (const int order = a.mid(startA, endA - startA).compare(b.mid(startB, endB - startB));
                order != 0) {
                return order < 0 ? -1 : 1;
            }
            i = endA;
            j = endB;
            continue;
        }
        const char x = Lower(a.at(i));
        const char y = Lower(b.at(j));
        if (x != y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) {
        return i < a.size() ? 1 : -1;
    }
    return 0;
}

} // namespace

bool IsPlayableName(const QByteArray& name)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0) {
        return false;
    }
    const QByteArray extension = name.mid(dot + 1).toLower();
    return std::any_of(kPlayableExtensions.begin(), kPlayableExtensions.end(),
                       [&extension](std::string_view known) {
                           return std::string_view(extension.constData(), extension.size()) == known;
                       });
}

bool NaturallyBefore(const QByteArray& a, const QByteArray& b)
{
    const int order = NaturalCompare(a, b);
    return order != 0 ? order < 0 : a < b;
}

QList<QByteArray> PlayableInOrder(QList<QByteArray> names)
{
    names.removeIf([](const QByteArray& name) { return name.startsWith('.') || !IsPlayableName(name); });
    std::sort(names.begin(), names.end(), NaturallyBefore);
    return names;
}

QByteArray NeighbourOf(const QList<QByteArray>& files, const QByteArray& clip, int direction)
{
    const qsizetype at = files.indexOf(clip);
    if (at < 0 || direction == 0) {
        return {};
    }
    const qsizetype next = at + (direction > 0 ? 1 : -1);
    return next >= 0 && next < files.size() ? files.at(next) : QByteArray();
}
