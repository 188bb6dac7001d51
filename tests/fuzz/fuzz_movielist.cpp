// The movie list reader and writer, on any bytes: every entry read is the file's own
// title and path lines, byte for byte; written back and read again it is the same
// list, and nothing is added.

#include "fuzzcheck.h"

#include "book/movielist.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> lines = fuzzing::ReferenceLines(content);

    const QList<MovieEntry> read = ReadMovieList(content);

    // Entry k is lines 3k and 3k + 1; the list ends at the first empty title or at a
    // title with no line after it.
    qsizetype expectedCount = 0;
    while (3 * expectedCount + 1 < lines.size() && !lines[3 * expectedCount].isEmpty()) {
        ++expectedCount;
    }
    FUZZ_CHECK(read.size() == expectedCount);
    for (qsizetype k = 0; k < read.size(); ++k) {
        FUZZ_CHECK(read[k].title == lines[3 * k]);
        FUZZ_CHECK(read[k].path == lines[3 * k + 1]);
        FUZZ_CHECK(IsStorableEntry(read[k]));
    }

    const QByteArray written = WriteMovieList(read);
    const QList<QByteArray> out = fuzzing::ReferenceLines(written);
    FUZZ_CHECK(out.size() == 3 * read.size());
    FUZZ_CHECK(written.isEmpty() || written.endsWith("\r\n"));
    for (qsizetype k = 0; k < read.size(); ++k) {
        FUZZ_CHECK(out[3 * k] == read[k].title);
        FUZZ_CHECK(out[3 * k + 1] == read[k].path);
        FUZZ_CHECK(out[3 * k + 2].isEmpty());
    }

    // Read back, the written file is the same list and writes to the same bytes.
    const QList<MovieEntry> again = ReadMovieList(written);
    FUZZ_CHECK(again == read);
    FUZZ_CHECK(WriteMovieList(again) == written);
    return 0;
}
