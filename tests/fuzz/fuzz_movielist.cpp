// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The movie list reader and writer, on any bytes: every entry read is the file's own
// title, path and third lines, byte for byte, and whatever follows the point where
// reading stopped is kept as the tail; written back and read again it is the same
// list and the same tail, and nothing is added.

#include "fuzzcheck.h"

#include "book/movielist.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> lines = fuzzing::ReferenceLines(content);

    QByteArray tail;
    const QList<MovieEntry> read = ReadMovieList(content, &tail);
    FUZZ_CHECK(ReadMovieList(content) == read);

    // Entry k is lines 3k, 3k + 1 and 3k + 2 (which may be missing at the end); the
    // list ends at the first empty title or at a title with no line after it.
    qsizetype expectedCount = 0;
    while (3 * expectedCount + 1 < lines.size() && !lines[3 * expectedCount].isEmpty()) {
        ++expectedCount;
    }
    FUZZ_CHECK(read.size() == expectedCount);
    for (qsizetype k = 0; k < read.size(); ++k) {
        FUZZ_CHECK(read[k].title == lines[3 * k]);
        FUZZ_CHECK(read[k].path == lines[3 * k + 1]);
        FUZZ_CHECK(read[k].third == (3 * k + 2 < lines.size() ? lines[3 * k + 2] : QByteArray()));
        FUZZ_CHECK(IsStorableEntry(read[k]));
    }
    // The tail is the end of the file, from the line where reading stopped: its lines
    // are the file's remaining lines.
    FUZZ_CHECK(content.endsWith(tail));
    const qsizetype readLines = qMin(3 * read.size(), lines.size());
    FUZZ_CHECK(fuzzing::ReferenceLines(tail) == lines.mid(readLines));

    const QByteArray written = WriteMovieList(read, tail);
    const QList<QByteArray> out = fuzzing::ReferenceLines(written);
    FUZZ_CHECK(written.endsWith(tail));
    FUZZ_CHECK(written.size() - tail.size() == 0 || written.chopped(tail.size()).endsWith("\r\n"));
    for (qsizetype k = 0; k < read.size(); ++k) {
        FUZZ_CHECK(out[3 * k] == read[k].title);
        FUZZ_CHECK(out[3 * k + 1] == read[k].path);
        FUZZ_CHECK(out[3 * k + 2] == read[k].third);
    }

    // Read back, the written file is the same list and tail and writes to the same bytes.
    QByteArray againTail;
    const QList<MovieEntry> again = ReadMovieList(written, &againTail);
    FUZZ_CHECK(again == read);
    FUZZ_CHECK(againTail == tail);
    FUZZ_CHECK(WriteMovieList(again, againTail) == written);
    return 0;
}
