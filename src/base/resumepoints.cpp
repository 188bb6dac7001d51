// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/resumepoints.h"

#include "base/lines.h"
#include "base/paths.h"
#include "base/resumeline.h"
#include "base/userfolders.h"

#include <QByteArrayView>

#include <algorithm>

using resumeline::ClipLine;
using resumeline::ClipLineSize;
using resumeline::Keeps;
using resumeline::ReadClipLine;
using resumeline::Storable;
using resumeline::StorableChoices;
using resumeline::StorableLength;

namespace {

const QByteArray kFirstLine = "flickbin resume 1";
// The first three lines at their longest: the clips share the read limit with them.
constexpr qsizetype kOwnLinesSize =
    sizeof("flickbin resume 1\r\nvolume 1000\r\nmuted 0\r\nnext-at-end 1\r\n") - 1;

// The lines of some data one by one, split as SplitLines splits them.
class LineCursor
{
public:
    explicit LineCursor(const QByteArray& data)
        : data_(data)
    {
    }

    // The next line without its line end, and *whole with it as the data holds it;
    // false at the end of the data.
    bool next(QByteArrayView* line, QByteArrayView* whole)
    {
        if (start_ >= data_.size()) {
            return false;
        }
        const LineSpan span = LineAt(data_, start_);
        const QByteArrayView data(data_);
        *line = data.sliced(start_, span.end - start_);
        *whole = data.sliced(start_, span.next - start_);
        start_ = span.next;
        return true;
    }

private:
    const QByteArray& data_;
    qsizetype start_ = 0;
};

bool IsOurs(const QByteArray& content)
{
    LineCursor lines(content);
    QByteArrayView line;
    QByteArrayView whole;
    return lines.next(&line, &whole) && line == kFirstLine;
}

bool ReadVolume(QByteArrayView line, int* volume)
{
    if (!line.startsWith("volume ")) {
        return false;
    }
    bool number = false;
    *volume = line.sliced(7).toInt(&number);
    return number && *volume >= 0 && *volume <= 1000;
}

// The lines as they are, but for clip lines that name a clip `goes` gives true for.
template <typename Goes> QByteArray WithoutClipsOf(const QByteArray& lines, Goes goes)
{
    QByteArray out;
    LineCursor cursor(lines);
    QByteArrayView line;
    QByteArrayView whole;
    while (cursor.next(&line, &whole)) {
        if (ResumePoint clip; ReadClipLine(line, &clip) && goes(clip.file)) {
            continue;
        }
        out.append(whole);
    }
    return out;
}

} // namespace

bool WorthResuming(double seconds, double duration)
{
    return seconds > kResumeMargin && seconds < duration - kResumeMargin;
}

bool PlayedThrough(double seconds, double duration)
{
    return duration > 0.0 && seconds >= duration * kWatchedShare;
}

namespace {

// The oldest go as the file's own lines would not read back whole.
void KeepWithinLimits(ResumePoints& points)
{
    qsizetype size = kOwnLinesSize;
    qsizetype kept = 0;
    while (kept < points.clips.size() && kept < kResumeClipLimit) {
        size += ClipLineSize(points.clips.at(kept));
        if (size > kResumeReadLimit) {
            break;
        }
        ++kept;
    }
    for (qsizetype index = kept; index < points.clips.size(); ++index) {
        points.dropped.insert(points.clips.at(index).file);
    }
    points.clips.resize(kept);
}

} // namespace

void LeaveClip(ResumePoints& points, const QByteArray& file, double seconds, double duration,
               const ClipChoices& choices, bool finished)
{
    const ResumePoint before = ResumeClip(points, file);
    points.clips.removeIf([&file](const ResumePoint& clip) { return clip.file == file; });
    // The choices are what a viewer opening the clip again expects, wherever it was left.
    const bool worth = WorthResuming(seconds, duration);
    // A length is kept once noted, and follows the file should it change.
    const bool newLength = before.length > 0.0 && StorableLength(duration) && duration > 0.0;
    const ResumePoint left{file, worth ? seconds : 0.0, StorableChoices(choices) ? choices : ClipChoices{},
                           before.watched || finished || PlayedThrough(seconds, duration),
                           newLength ? duration : before.length};
    if ((!worth && !Keeps(left)) || !Storable(left)) {
        points.dropped.insert(file);
        return;
    }
    points.clips.prepend(left);
    KeepWithinLimits(points);
}

void NoteLength(ResumePoints& points, const QByteArray& file, double duration)
{
    if (file.isEmpty() || duration <= 0.0 || !StorableLength(duration)) {
        return;
    }
    const auto listed = std::find_if(points.clips.begin(), points.clips.end(),
                                     [&file](const ResumePoint& clip) { return clip.file == file; });
    if (listed != points.clips.end()) {
        listed->length = duration;
        return;
    }
    points.clips.prepend({file, 0.0, {}, false, duration});
    KeepWithinLimits(points);
}

void MarkWatched(ResumePoints& points, const QByteArray& file, bool watched)
{
    const auto listed = std::find_if(points.clips.begin(), points.clips.end(),
                                     [&file](const ResumePoint& clip) { return clip.file == file; });
    if (listed == points.clips.end()) {
        if (!watched) {
            // Nor does a line beyond the read limit mark it again.
            points.dropped.insert(file);
        } else if (!file.isEmpty()) {
            points.clips.prepend({file, 0.0, {}, true});
            KeepWithinLimits(points);
        }
        return;
    }
    listed->watched = watched;
    if (!watched) {
        listed->seconds = 0.0;
        if (!Keeps(*listed)) {
            points.dropped.insert(file);
            points.clips.erase(listed);
        }
    }
}

ResumePoint ResumeClip(const ResumePoints& points, const QByteArray& file)
{
    for (const ResumePoint& clip : points.clips) {
        if (clip.file == file) {
            return clip;
        }
    }
    return {};
}

double ResumePosition(const ResumePoints& points, const QByteArray& file)
{
    for (const ResumePoint& clip : points.clips) {
        if (clip.file == file) {
            return clip.seconds;
        }
    }
    return 0.0;
}

ClipChoices ResumeChoices(const ResumePoints& points, const QByteArray& file)
{
    for (const ResumePoint& clip : points.clips) {
        if (clip.file == file) {
            return clip.choices;
        }
    }
    return {};
}

QByteArray FormatResumePoints(const ResumePoints& points)
{
    QByteArray out;
    AppendLine(out, kFirstLine);
    AppendLine(out, "volume " + QByteArray::number(qBound(0, points.volume, 1000)));
    AppendLine(out, points.muted ? "muted 1" : "muted 0");
    // Written only when on, so that a file of an earlier version reads back as it was.
    if (points.playNextAtEnd) {
        AppendLine(out, "next-at-end 1");
    }
    // Within what is read back, by the rules of reading: long names give fewer clips.
    qsizetype size = kOwnLinesSize;
    qsizetype written = 0;
    bool full = false;
    QSet<QByteArray> listed;
    listed.reserve(points.clips.size());
    for (const ResumePoint& clip : points.clips) {
        const bool again = listed.contains(clip.file);
        listed.insert(clip.file);
        if (full || again || !Storable(clip)) {
            continue;
        }
        const QByteArray line = ClipLine(clip);
        size += line.size() + 2;
        full = size > kResumeReadLimit;
        if (!full) {
            AppendLine(out, line);
            full = ++written == kResumeClipLimit;
        }
    }
    if (!points.kept.isEmpty()) {
        out.append(WithoutClipsOf(points.kept, [&points, &listed](const QByteArray& file) {
            return listed.contains(file) || points.dropped.contains(file);
        }));
    }
    return out;
}

ResumePoints ParseResumePoints(const QByteArray& content)
{
    ResumePoints points;
    if (!IsOurs(content)) {
        return points;
    }
    LineCursor lines(content);
    QByteArrayView line;
    QByteArrayView whole;
    lines.next(&line, &whole);
    bool volumeRead = false;
    bool mutedRead = false;
    bool nextAtEndRead = false;
    // Past a limit, clips are no longer read but kept.
    bool full = false;
    qsizetype size = kOwnLinesSize;
    // The clips named so far: a later line naming one never counts.
    QSet<QByteArray> named;
    while (lines.next(&line, &whole)) {
        if (int volume = 0; ReadVolume(line, &volume)) {
            points.volume = volumeRead ? points.volume : volume;
            volumeRead = true;
            continue;
        }
        if (line == "next-at-end 0" || line == "next-at-end 1") {
            points.playNextAtEnd = nextAtEndRead ? points.playNextAtEnd : line.endsWith('1');
            nextAtEndRead = true;
            continue;
        }
        if (line == "muted 0" || line == "muted 1") {
            points.muted = mutedRead ? points.muted : line.endsWith('1');
            mutedRead = true;
            continue;
        }
        if (ResumePoint clip; ReadClipLine(line, &clip)) {
            if (named.contains(clip.file)) {
                continue;
            }
            if (!full && clip.seconds <= kResumeMargin) {
                // Opened from the start, as when the program itself left it there; kept
                // for its choices alone, if it has any.
                clip.seconds = 0.0;
                if (!Keeps(clip)) {
                    named.insert(clip.file);
                    continue;
                }
            }
            if (!full) {
                size += ClipLineSize(clip);
                full = size > kResumeReadLimit;
            }
            if (!full) {
                points.clips.append(clip);
                named.insert(clip.file);
                full = points.clips.size() == kResumeClipLimit;
                continue;
            }
        }
        points.kept.append(whole);
    }
    return points;
}

QString ResumePointsPath()
{
    return JoinPath(SettingsFolder(), kResumeFileName);
}

bool IsResumeContent(const QByteArray& content)
{
    return IsOurs(content);
}

QByteArray WithoutClipLines(const QByteArray& lines, const QSet<QByteArray>& files)
{
    return WithoutClipsOf(lines, [&files](const QByteArray& file) { return files.contains(file); });
}
