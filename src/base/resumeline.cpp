// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/resumeline.h"

#include <QLocale>

#include <cmath>
#include <iterator>

namespace resumeline {

// Far beyond any clip; a larger number is a damaged line.
static constexpr double kLongestClip = 1e8;

static bool Unreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

static bool HexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

static QByteArray EscapedName(const QByteArray& file)
{
    return file.toPercentEncoding("/");
}

static int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The name's bytes, or empty when the text holds more than the characters EscapedName
// leaves as they are and escapes of two hexadecimal digits (of either case, as they
// name the same byte): a damaged or hand-made name is not taken for another file.
static QByteArray UnescapedName(QByteArrayView text)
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
static QByteArray TimeText(double seconds)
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

static bool StorableDelay(double seconds)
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
static QByteArray ChoiceFields(const ResumePoint& clip)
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
static bool ReadChoice(QByteArrayView field, ResumePoint* clip, unsigned* made)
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

} // namespace resumeline
