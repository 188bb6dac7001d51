// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A failed property ends the run the way a crash does, so libFuzzer keeps the input
// that broke it and the corpus replay fails.

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);            \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

namespace fuzzing {

// Splits bytes into lines on CR LF, LF or CR, written apart from the program's own
// splitter so that the two can be compared.
inline QList<QByteArray> ReferenceLines(const QByteArray& data)
{
    QList<QByteArray> lines;
    QByteArray current;
    bool pending = false;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            lines.append(current);
            current.clear();
            pending = false;
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
                ++i;
            }
        } else {
            current.append(c);
            pending = true;
        }
    }
    if (pending) {
        lines.append(current);
    }
    return lines;
}

} // namespace fuzzing
