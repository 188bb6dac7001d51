// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The settings file reader and writer, on any bytes: the main section read from a
// file holds exactly the lines the rules give, byte for byte; every other line of the
// file is kept, byte for byte with its line end, and none of the section's lines twice;
// what is written reads back as the same section and the same kept lines, and writes
// back to the same bytes.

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

// The lines of the data with their own line ends, as fuzzing::ReferenceLines divides
// them: joined they are the data.
QList<QByteArray> RawLines(const QByteArray& data)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] == '\r' || data[i] == '\n') {
            if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
                ++i;
            }
            lines.append(data.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < data.size()) {
        lines.append(data.mid(start));
    }
    return lines;
}

// Which lines of the file the main section is made of, by the reading rules: the
// header (-1 when none matched), the lines read into the list, and where the section's
// own lines end (at the next header, or the end).
struct Taken
{
    qsizetype header = -1;
    qsizetype read = 0;
    qsizetype sectionEnd = 0;
};

// What the reading rules say the list holds after reading the main section.
SettingsLines ExpectedSection(const QList<QByteArray>& lines, SettingsLines list, Taken* taken)
{
    *taken = {};
    qsizetype header = 0;
    while (header < lines.size() &&
           !(lines[header].startsWith('.') && TrimmedRight(lines[header]) == ".main")) {
        ++header;
    }
    if (header == lines.size()) {
        return list;
    }
    taken->header = header;
    taken->sectionEnd = header + 1;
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
        ++taken->read;
    }
    taken->sectionEnd = header + 1 + taken->read;
    while (taken->sectionEnd < lines.size() && !lines[taken->sectionEnd].startsWith('.')) {
        ++taken->sectionEnd;
    }
    return list;
}

// What the kept bytes must be: the section's lines past those read, then the lines
// before its header, then those after the section, each with its own line end. Where
// two groups meet, a last line without a line end gets CR LF, and a lone CR before an
// empty LF line becomes CR LF, so that no two lines run into one.
QByteArray ExpectedKept(const QList<QByteArray>& raw, const Taken& taken)
{
    if (taken.header < 0) {
        return raw.join();
    }
    const QList<QList<QByteArray>> groups = {
        raw.mid(taken.header + 1 + taken.read, taken.sectionEnd - taken.header - 1 - taken.read),
        raw.mid(0, taken.header), raw.mid(taken.sectionEnd)};
    QByteArray kept;
    for (const QList<QByteArray>& group : groups) {
        if (group.isEmpty()) {
            continue;
        }
        if (!kept.isEmpty() && !kept.endsWith('\n') && !kept.endsWith('\r')) {
            kept += "\r\n";
        } else if (kept.endsWith('\r') && group.first() == "\n") {
            kept += '\n';
        }
        kept += group.join();
    }
    return kept;
}

void CheckFrom(const QByteArray& content, const SettingsLines& start)
{
    const QList<QByteArray> lines = fuzzing::ReferenceLines(content);
    const QList<QByteArray> raw = RawLines(content);
    FUZZ_CHECK(raw.join() == content && raw.size() == lines.size());
    Taken taken;
    const SettingsLines expected = ExpectedSection(lines, start, &taken);

    SettingsLines read = start;
    QByteArray kept;
    ParseSection(content, QStringLiteral("main"), read, &kept);
    FUZZ_CHECK(read == expected);
    FUZZ_CHECK(kept == ExpectedKept(raw, taken));

    // Nothing lost, nothing twice: the kept lines are every line of the file but the
    // header and the lines read, in the order of the groups above.
    QList<QByteArray> others;
    if (taken.header < 0) {
        others = lines;
    } else {
        others = lines.mid(taken.header + 1 + taken.read, taken.sectionEnd - taken.header - 1 - taken.read) +
                 lines.mid(0, taken.header) + lines.mid(taken.sectionEnd);
    }
    FUZZ_CHECK(fuzzing::ReferenceLines(kept) == others);

    const QByteArray written = FormatSection(QStringLiteral("main"), read, kept);
    const QList<QByteArray> out = fuzzing::ReferenceLines(written);
    FUZZ_CHECK(written.endsWith(kept));
    FUZZ_CHECK(out.size() == 1 + kSettingsLineCount + others.size());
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
    FUZZ_CHECK(entriesWritten <= taken.read);

    // What was written reads back the same, keeps the same bytes, and writes back to
    // the same bytes.
    SettingsLines again;
    QByteArray keptAgain;
    ParseSection(written, QStringLiteral("main"), again, &keptAgain);
    FUZZ_CHECK(again == read);
    FUZZ_CHECK(keptAgain == kept);
    FUZZ_CHECK(FormatSection(QStringLiteral("main"), again, keptAgain) == written);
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
