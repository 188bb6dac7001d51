// The settings file reader and writer, on any bytes: the main section read from a
// file, written back and read again, holds exactly the lines the file held, byte for
// byte, and nothing more.

#include "fuzzcheck.h"

#include "base/globals.h"
#include "base/settings.h"

#include <cstdint>

namespace {

QByteArray TrimmedRight(QByteArray text)
{
    while (text.endsWith(' ')) {
        text.chop(1);
    }
    return text;
}

// What the reading rules say the list holds after reading the main section.
SettingsLines ExpectedSection(const QList<QByteArray>& lines, SettingsLines list, int* linesRead)
{
    *linesRead = 0;
    qsizetype header = 0;
    while (header < lines.size() &&
           !(lines[header].startsWith('.') && TrimmedRight(lines[header]) == ".main")) {
        ++header;
    }
    if (header + 1 >= lines.size()) {
        return list;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const qsizetype at = header + 1 + static_cast<qsizetype>(i);
        if (at >= lines.size() || lines[at].startsWith('.')) {
            list[i].clear();
            break;
        }
        list[i] = lines[at];
        ++*linesRead;
    }
    return list;
}

void CheckFrom(const QByteArray& content, const SettingsLines& start)
{
    const QList<QByteArray> lines = fuzzing::ReferenceLines(content);
    int linesRead = 0;
    const SettingsLines expected = ExpectedSection(lines, start, &linesRead);

    SettingsLines read = start;
    ParseSection(content, QStringLiteral("main"), read);
    FUZZ_CHECK(read == expected);

    const QByteArray written = FormatSection(QStringLiteral("main"), read);
    const QList<QByteArray> out = fuzzing::ReferenceLines(written);
    FUZZ_CHECK(written.endsWith("\r\n"));
    FUZZ_CHECK(out.size() == 1 + kSettingsLineCount);
    FUZZ_CHECK(out[0] == ".main");
    int entriesWritten = 0;
    for (std::size_t i = 0; i < read.size(); ++i) {
        // Each entry is written as one line, unchanged.
        FUZZ_CHECK(out[static_cast<qsizetype>(i) + 1] == read[i]);
        // An entry that differs from what the list held came from the file (or was
        // cleared where the section ended).
        if (read[i] != start[i] && !read[i].isEmpty()) {
            ++entriesWritten;
        }
    }
    FUZZ_CHECK(entriesWritten <= linesRead);

    // What was written reads back the same, and writes back to the same bytes.
    SettingsLines again;
    ParseSection(written, QStringLiteral("main"), again);
    FUZZ_CHECK(again == read);
    FUZZ_CHECK(FormatSection(QStringLiteral("main"), again) == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // As the program starts: every line empty.
    CheckFrom(content, SettingsLines{});
    // Lines the section does not reach keep what they held.
    SettingsLines held;
    held.fill("held");
    CheckFrom(content, held);
    return 0;
}
