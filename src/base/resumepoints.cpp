#include "base/resumepoints.h"

#include "base/lines.h"
#include "base/paths.h"
#include "base/userfolders.h"

#include <QByteArrayView>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

const QByteArray kFirstLine = "flickbin resume 1";
// Far beyond any clip; a larger number is a damaged line.
constexpr double kLongestClip = 1e8;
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

bool Unreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

bool HexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

QByteArray EscapedName(const QByteArray& file)
{
    return file.toPercentEncoding("/");
}

int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The name's bytes, or empty when the text holds more than the characters EscapedName
// leaves as they are and escapes of two hexadecimal digits (of either case, as they
// name the same byte): a damaged or hand-made name is not taken for another file.
QByteArray UnescapedName(QByteArrayView text)
{
    QByteArray file;
    file.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != '%') {
            if (!Unreserved(text.at(i))) {
                return {};
            }
            file.append(text.at(i));
        } else if (i + 2 < text.size() && HexDigit(text.at(i + 1)) && HexDigit(text.at(i + 2))) {
            file.append(static_cast<char>(HexValue(text.at(i + 1)) * 16 + HexValue(text.at(i + 2))));
            i += 2;
        } else {
            return {};
        }
    }
    return file;
}

// Three decimals as a rule, all the digits it takes to read the time back exactly
// where three do not.
QByteArray TimeText(double seconds)
{
    const QByteArray fixed = QByteArray::number(seconds, 'f', 3);
    return fixed.toDouble() == seconds ? fixed
                                       : QByteArray::number(seconds, 'f', QLocale::FloatingPointShortest);
}

bool HasChoices(const ClipChoices& choices)
{
    return choices != ClipChoices{};
}

// Kept at time 0 for what else it holds.
bool Keeps(const ResumePoint& clip)
{
    return HasChoices(clip.choices) || clip.watched || clip.length > 0.0;
}

bool StorableLength(double seconds)
{
    return seconds == 0.0 || (std::isfinite(seconds) && seconds > 0.0 && seconds <= kLongestClip);
}

bool StorableDelay(double seconds)
{
    return std::isfinite(seconds) && qAbs(seconds) <= kLongestDelay;
}

bool StorableChoices(const ClipChoices& choices)
{
    const auto track = [](int id, int least) {
        return id == ClipChoices::kEngineTrack || (id >= least && id <= kLargestTrackId);
    };
    return track(choices.audioTrack, 1) && track(choices.subtitleTrack, 0) &&
           StorableDelay(choices.subtitleDelay) && StorableDelay(choices.audioDelay);
}

// A clip that is written and reads back as itself: a place worth going back to, or
// none (time 0) with choices, a mark or a length.
bool Storable(const ResumePoint& clip)
{
    if (clip.file.isEmpty() || !std::isfinite(clip.seconds) || clip.seconds > kLongestClip ||
        !StorableChoices(clip.choices) || !StorableLength(clip.length)) {
        return false;
    }
    return clip.seconds > kResumeMargin || (clip.seconds == 0.0 && Keeps(clip));
}

// The choices and what is known of the clip as its line holds them, each after a space;
// nothing for the defaults.
QByteArray ChoiceFields(const ResumePoint& clip)
{
    const ClipChoices& choices = clip.choices;
    QByteArray fields;
    if (choices.audioTrack != ClipChoices::kEngineTrack) {
        fields += " audio=" + QByteArray::number(choices.audioTrack);
    }
    if (choices.subtitleTrack != ClipChoices::kEngineTrack) {
        fields += " subtitles=" + QByteArray::number(choices.subtitleTrack);
    }
    if (choices.subtitleDelay != 0.0) {
        fields += " subtitle-delay=" + TimeText(choices.subtitleDelay);
    }
    if (choices.audioDelay != 0.0) {
        fields += " audio-delay=" + TimeText(choices.audioDelay);
    }
    if (clip.watched) {
        fields += " watched=1";
    }
    if (clip.length > 0.0) {
        fields += " length=" + TimeText(clip.length);
    }
    return fields;
}

QByteArray ClipLine(const ResumePoint& clip)
{
    return "clip " + TimeText(clip.seconds) + ChoiceFields(clip) + ' ' + EscapedName(clip.file);
}

// The size of ClipLine and its line end, counted rather than made.
qsizetype ClipLineSize(const ResumePoint& clip)
{
    qsizetype size =
        qsizetype(sizeof("clip  \r\n")) - 1 + TimeText(clip.seconds).size() + ChoiceFields(clip).size();
    for (const char c : clip.file) {
        size += Unreserved(c) ? 1 : 3;
    }
    return size;
}

// One field of a clip line into the clip; false for a field it does not know, a bad
// value, or a field the line gave already.
bool ReadChoice(QByteArrayView field, ResumePoint* clip, unsigned* made)
{
    ClipChoices* choices = &clip->choices;
    const qsizetype equals = field.indexOf('=');
    if (equals <= 0) {
        return false;
    }
    const QByteArrayView name = field.first(equals);
    const QByteArrayView value = field.sliced(equals + 1);
    const QByteArrayView names[] = {"audio",       "subtitles", "subtitle-delay",
                                    "audio-delay", "watched",   "length"};
    for (unsigned index = 0; index < std::size(names); ++index) {
        if (name != names[index]) {
            continue;
        }
        const unsigned bit = 1U << index;
        if ((*made & bit) != 0) {
            return false;
        }
        *made |= bit;
        bool number = false;
        if (index < 2) {
            const int id = value.toInt(&number);
            int& track = index == 0 ? choices->audioTrack : choices->subtitleTrack;
            track = id;
            return number && id >= (index == 0 ? 1 : 0) && id <= kLargestTrackId;
        }
        if (index == 4) {
            clip->watched = value == "1";
            return clip->watched;
        }
        const double seconds = value.toDouble(&number);
        if (index == 5) {
            clip->length = seconds;
            return number && seconds > 0.0 && StorableLength(seconds);
        }
        (index == 2 ? choices->subtitleDelay : choices->audioDelay) = seconds;
        return number && StorableDelay(seconds);
    }
    return false;
}

// A clip line as written, or as a hand may write it: any time from 0 on, the choices
// in any order.
bool ReadClipLine(QByteArrayView line, ResumePoint* clip)
{
    if (!line.startsWith("clip ")) {
        return false;
    }
    const QByteArrayView fields = line.sliced(5);
    const qsizetype space = fields.indexOf(' ');
    const qsizetype last = fields.lastIndexOf(' ');
    if (space < 0) {
        return false;
    }
    bool number = false;
    const double seconds = fields.first(space).toDouble(&number);
    if (!number || !std::isfinite(seconds) || seconds < 0.0 || seconds > kLongestClip) {
        return false;
    }
    ResumePoint read;
    unsigned made = 0;
    for (qsizetype start = space + 1; start <= last;) {
        const qsizetype end = fields.indexOf(' ', start);
        if (!ReadChoice(fields.sliced(start, end - start), &read, &made)) {
            return false;
        }
        start = end + 1;
    }
    const QByteArray file = UnescapedName(fields.sliced(last + 1));
    if (file.isEmpty()) {
        return false;
    }
    read.file = file;
    read.seconds = seconds;
    *clip = std::move(read);
    return true;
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
