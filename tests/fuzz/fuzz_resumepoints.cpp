// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The resume file reader and writer, on any bytes: what is read is within the
// program's limits, the lines it keeps are the file's own lines in their order, and
// written back and read again it is the same volume, mute, clips (to the last bit of
// their times and lengths, with their choices and marks) and kept lines, which write back
// to the same bytes. A clip let go of never comes back from the kept lines, and one left
// again counts at its new time; left near its start with choices, it comes back from the
// start with them. Once watched, a clip stays so when left again until it is marked not
// watched, which also forgets its place.

#include "fuzzcheck.h"

#include "base/resumepoints.h"

#include <QSet>

#include <cmath>
#include <cstdint>

namespace {

const QByteArray kFirstLine = "flickbin resume 1";

bool SamePoints(const ResumePoints& a, const ResumePoints& b)
{
    if (a.volume != b.volume || a.muted != b.muted || a.playNextAtEnd != b.playNextAtEnd ||
        a.kept != b.kept || a.clips.size() != b.clips.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.clips.size(); ++i) {
        if (a.clips[i].file != b.clips[i].file || a.clips[i].seconds != b.clips[i].seconds ||
            !(a.clips[i].choices == b.clips[i].choices) || a.clips[i].watched != b.clips[i].watched ||
            a.clips[i].length != b.clips[i].length) {
            return false;
        }
    }
    return true;
}

// Whether every line of `part` is one of `whole`'s, in the same order.
bool IsSubsequence(const QList<QByteArray>& part, const QList<QByteArray>& whole)
{
    qsizetype at = 0;
    for (const QByteArray& line : part) {
        while (at < whole.size() && whole[at] != line) {
            ++at;
        }
        if (at == whole.size()) {
            return false;
        }
        ++at;
    }
    return true;
}

// The clip's time after the points are written and read back, as the next start sees it.
double PositionAfterSaving(const ResumePoints& points, const QByteArray& file)
{
    return ResumePosition(ParseResumePoints(FormatResumePoints(points)), file);
}

void CheckLettingGo(const ResumePoints& read, const QByteArray& file)
{
    ResumePoints forgotten = read;
    LeaveClip(forgotten, file, 0.0, 0.0);
    // Room in the list, so that kept clips are read at the next start.
    if (!read.clips.isEmpty()) {
        LeaveClip(forgotten, read.clips.last().file, 0.0, 0.0);
    }
    // Saved, and saved again at the next start: gone.
    const ResumePoints next = ParseResumePoints(FormatResumePoints(forgotten));
    FUZZ_CHECK(ResumePosition(next, file) == 0.0);
    FUZZ_CHECK(PositionAfterSaving(next, file) == 0.0);

    ResumePoints again = read;
    LeaveClip(again, file, 6.5, 1000.0);
    FUZZ_CHECK(PositionAfterSaving(again, file) == 6.5);
    FUZZ_CHECK(ResumeChoices(ParseResumePoints(FormatResumePoints(again)), file) == ClipChoices());

    const ClipChoices choices{3, 0, -0.2, 0.1};
    ResumePoints chosen = read;
    LeaveClip(chosen, file, 1.0, 1000.0, choices);
    const ResumePoints chosenNext = ParseResumePoints(FormatResumePoints(chosen));
    FUZZ_CHECK(ResumePosition(chosenNext, file) == 0.0);
    FUZZ_CHECK(ResumeChoices(chosenNext, file) == choices);

    // Watched when played through; a re-watch from the start keeps the mark, the
    // viewer's "not watched" clears it and the place, for good.
    ResumePoints watched = read;
    NoteLength(watched, file, 1000.0);
    LeaveClip(watched, file, 950.0, 1000.0);
    LeaveClip(watched, file, 1.0, 1000.0);
    const ResumePoints watchedNext = ParseResumePoints(FormatResumePoints(watched));
    FUZZ_CHECK(ResumeClip(watchedNext, file).watched);
    FUZZ_CHECK(ResumeClip(watchedNext, file).length == 1000.0);
    ResumePoints cleared = watchedNext;
    LeaveClip(cleared, file, 600.0, 1000.0);
    MarkWatched(cleared, file, false);
    const ResumePoints clearedNext = ParseResumePoints(FormatResumePoints(cleared));
    FUZZ_CHECK(!ResumeClip(clearedNext, file).watched);
    FUZZ_CHECK(ResumePosition(clearedNext, file) == 0.0);
    FUZZ_CHECK(ResumeClip(clearedNext, file).length == 1000.0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> lines = fuzzing::ReferenceLines(content);
    const ResumePoints read = ParseResumePoints(content);

    FUZZ_CHECK(read.volume >= 0 && read.volume <= 1000);
    FUZZ_CHECK(read.clips.size() <= kResumeClipLimit);
    FUZZ_CHECK(read.dropped.isEmpty());
    QSet<QByteArray> names;
    for (const ResumePoint& clip : read.clips) {
        FUZZ_CHECK(!clip.file.isEmpty() && !names.contains(clip.file));
        // A clip near its start is kept only for its choices, mark or length, from the start.
        const bool more = !(clip.choices == ClipChoices()) || clip.watched || clip.length > 0.0;
        FUZZ_CHECK(std::isfinite(clip.seconds) &&
                   (clip.seconds > kResumeMargin || (clip.seconds == 0.0 && more)));
        FUZZ_CHECK(clip.length == 0.0 ||
                   (std::isfinite(clip.length) && clip.length > 0.0 && clip.length <= 1e8));
        FUZZ_CHECK(clip.choices.audioTrack == ClipChoices::kEngineTrack ||
                   (clip.choices.audioTrack >= 1 && clip.choices.audioTrack <= kLargestTrackId));
        FUZZ_CHECK(clip.choices.subtitleTrack == ClipChoices::kEngineTrack ||
                   (clip.choices.subtitleTrack >= 0 && clip.choices.subtitleTrack <= kLargestTrackId));
        for (const double delay : {clip.choices.subtitleDelay, clip.choices.audioDelay}) {
            FUZZ_CHECK(std::isfinite(delay) && std::abs(delay) <= kLongestDelay);
        }
        names.insert(clip.file);
    }
    if (lines.isEmpty() || lines.first() != kFirstLine) {
        // Not ours: nothing of it is taken or kept.
        FUZZ_CHECK(SamePoints(read, ResumePoints()));
    }
    // What is kept is lines of the file, whole and in order, never its first.
    FUZZ_CHECK(IsSubsequence(fuzzing::ReferenceLines(read.kept), lines.mid(1)));

    // The program's own lines first, within what it reads back, then what it keeps.
    const QByteArray written = FormatResumePoints(read);
    const QList<QByteArray> out = fuzzing::ReferenceLines(written);
    FUZZ_CHECK(written.startsWith(kFirstLine + "\r\n"));
    FUZZ_CHECK(written.endsWith(read.kept));
    const QByteArray own = written.chopped(read.kept.size());
    FUZZ_CHECK(own.size() <= kResumeReadLimit && own.endsWith("\r\n"));
    FUZZ_CHECK(fuzzing::ReferenceLines(own).size() == (read.playNextAtEnd ? 4 : 3) + read.clips.size());

    // Read back: the same points; written again: the same bytes.
    const ResumePoints again = ParseResumePoints(written);
    FUZZ_CHECK(SamePoints(again, read));
    FUZZ_CHECK(FormatResumePoints(again) == written);

    // Let go of, the clip read first and the first clip among the kept lines stay gone.
    if (!read.clips.isEmpty()) {
        CheckLettingGo(read, read.clips.first().file);
    }
    const ResumePoints inKept = ParseResumePoints(kFirstLine + "\r\n" + read.kept);
    if (!inKept.clips.isEmpty()) {
        CheckLettingGo(read, inKept.clips.first().file);
    }
    return 0;
}
