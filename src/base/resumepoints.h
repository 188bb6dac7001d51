// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The resume file "flickbin.resume" beside the settings file: where each clip was left,
// and the volume and mute of the last run. It is a file of its own so that the settings
// file keeps exactly the lines it always had. Lines end in CR LF:
//
//   flickbin resume 1
//   volume 750
//   muted 0
//   next-at-end 1        (only when on)
//   clip 612.480 /home/ann/Films/caf%E9%20au%20lait.mkv
//   clip 0.000 audio=2 subtitles=0 subtitle-delay=0.300 audio-delay=-0.100 /home/ann/x.mkv
//   clip 0.000 watched=1 length=5400.000 /home/ann/Films/seen.mkv
//
// A clip's name is its bytes percent-escaped (all but letters, digits, "-._~/"), so any
// byte survives; clips are listed from the one left last to the oldest. A time is
// written with three decimals when they give it back exactly, else with as many digits
// as that takes.
//
// Between a clip's time and its name come the choices made for it, each only when made
// (any order is read, they are written in this one): the audio track and the subtitle
// track by the engine's id (subtitles 0 is off), the subtitle and the sound delay in
// seconds, written as times are. A clip with choices is kept whatever its place: one
// left near its start or played to its end is written at time 0 and opens from the
// beginning with them. Versions before the choices do not read such a line: they keep
// it byte for byte as a line they do not understand, and open the clip from its start.
//
// After the choices come what the program learned of the clip, each only when known:
// `watched=1` once it was played past kWatchedShare of its length or to its end (a
// re-watch keeps it; only the viewer clears it), and `length=` its length in seconds,
// learned as it loads, written as times are. Like choices, either keeps a clip listed at
// time 0 wherever it was left, and versions before them keep such a line byte for byte.
//
// Whatever else the file holds (lines of other versions, notes, clips beyond the
// program's limits) is the user's: it is written back after the program's own lines.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <utility>

// What the viewer chose for a clip; the defaults are what a new clip starts with.
struct ClipChoices
{
    // Left to the engine's own choice.
    static constexpr int kEngineTrack = -1;
    int audioTrack = kEngineTrack;
    // 0 is off.
    int subtitleTrack = kEngineTrack;
    double subtitleDelay = 0.0;
    double audioDelay = 0.0;

    bool operator==(const ClipChoices&) const = default;
};

// The largest track id and delay (in seconds, either way) that are kept.
inline constexpr int kLargestTrackId = 1000000;
inline constexpr double kLongestDelay = 100000.0;

struct ResumePoint
{
    ResumePoint() = default;
    ResumePoint(QByteArray file, double seconds, ClipChoices choices = {}, bool watched = false,
                double length = 0.0)
        : file(std::move(file))
        , seconds(seconds)
        , choices(choices)
        , watched(watched)
        , length(length)
    {
    }

    QByteArray file;
    // 0 for a clip kept only for its choices, its mark or its length.
    double seconds = 0.0;
    ClipChoices choices;
    // Played past kWatchedShare of its length or to its end; cleared only by the viewer.
    bool watched = false;
    // In seconds; 0 while not known.
    double length = 0.0;
};

struct ResumePoints
{
    // The volume to go back to (0 to 1000), muted or not.
    int volume = 1000;
    bool muted = false;
    // A clip played to its end opens the next one and plays it.
    bool playNextAtEnd = false;
    // The clip left last first.
    QList<ResumePoint> clips;
    // The lines of the file that the program does not use, in the file's order and
    // with their own line ends: lines it does not understand and clips beyond its
    // limits. They are written back after its own lines, byte for byte.
    QByteArray kept;
    // Clips the program let go of in this run (forgotten, or pushed out by newer ones).
    // A kept clip line naming one of them or a clip of the list is not written back,
    // nor a line naming a dropped clip in the part of the file beyond the read limit:
    // once the clip's own line is gone, it would bring the clip back at an older time.
    QSet<QByteArray> dropped;
};

inline const QString kResumeFileName = QStringLiteral("flickbin.resume");
// The clips kept at most; the oldest go first.
inline constexpr int kResumeClipLimit = 500;
// The file is read up to this size, and the program's own lines are written within it,
// the oldest clips dropped. What lies beyond is not read but copied at a save.
inline constexpr qint64 kResumeReadLimit = qint64{256} * 1024;
// A file larger than this is not rewritten (a save fails and says why): the part beyond
// the read limit is copied through memory, which this bounds.
inline constexpr qint64 kResumeKeepLimit = qint64{64} * 1024 * 1024;
// A clip left this close to its start or its end starts from the beginning next time.
inline constexpr double kResumeMargin = 5.0;
// A clip played past this share of its length counts as watched.
inline constexpr double kWatchedShare = 0.9;

// Whether a clip left at this time is opened there again.
bool WorthResuming(double seconds, double duration);

// Whether a clip left at this time has been watched: past kWatchedShare of its length.
bool PlayedThrough(double seconds, double duration);

// Records that the clip was left at this time with these choices: it becomes the
// latest, or, left near its start or its end (played to the end), is kept at time 0
// when it has choices, a mark or a length, and forgotten when not. A length noted
// before follows the duration; it is marked watched when it was played through
// (PlayedThrough, or `finished`: the engine told its end), and stays so when it was.
// Choices beyond the kept limits go back to the defaults. The oldest clips go when
// there are more than kResumeClipLimit or their lines would not fit the read limit.
void LeaveClip(ResumePoints& points, const QByteArray& file, double seconds, double duration,
               const ClipChoices& choices = {}, bool finished = false);
// The clip's length, learned as it loads: kept from now on (a clip not listed comes in
// as the latest, at time 0). An unknown or unstorable length changes nothing.
void NoteLength(ResumePoints& points, const QByteArray& file, double duration);
// The viewer's own mark: watched, or not watched, which also forgets its place (its
// choices and length stay). The clip keeps its rank among the others; one not listed
// comes in as the latest.
void MarkWatched(ResumePoints& points, const QByteArray& file, bool watched);

// Where the clip opens: the time it was left at, or 0.
double ResumePosition(const ResumePoints& points, const QByteArray& file);
// The choices kept for the clip, or the defaults.
ClipChoices ResumeChoices(const ResumePoints& points, const QByteArray& file);
// All that is kept of the clip; one with an empty file when nothing is.
ResumePoint ResumeClip(const ResumePoints& points, const QByteArray& file);

// The file's content, and back. A file without the first line is not ours and gives
// the defaults and nothing kept. In ours, a line counts where it first says something:
// a later volume, mute or clip of the same name is dropped. A clip left within
// kResumeMargin of its start is read as starting from the beginning, and is not written
// back unless it has choices, a mark or a length (then it reads at time 0). A clip line
// with a field it does not know, or one named twice, is not understood. Clips past kResumeClipLimit, or past
// what the program's own lines may hold, are kept, as is any line that is not understood. Written back and
// read again, the content gives the same points and writes the same bytes.
QByteArray FormatResumePoints(const ResumePoints& points);
ResumePoints ParseResumePoints(const QByteArray& content);

// The resume file in the folder of the settings file.
QString ResumePointsPath();

// For the file's own reading and writing (resumefile.cpp): whether content starts as
// ours, and the lines without the clip lines that name one of the files.
bool IsResumeContent(const QByteArray& content);
QByteArray WithoutClipLines(const QByteArray& lines, const QSet<QByteArray>& files);

// The resume file as the program holds it: read at start-up, written when a clip is
// left and at shutdown, only when its content changed and only once it has been read.
class ResumeFile
{
public:
    // A missing or refused file, or one that is not ours, gives the defaults; one that
    // is not ours is replaced at the next save. A file that could not be read is kept
    // as it is: saves fail.
    void read();
    // Replaces the file whole, its part beyond the read limit copied from the file as
    // it is now (but for lines naming dropped clips). False with the reason in *error
    // on failure, and when the file no longer starts as it was read (another program
    // changed it) or is larger than kResumeKeepLimit: the file is then kept as it is.
    bool save(QString* error);

    ResumePoints points;

private:
    // Writes the content, and the tail after it, unless the file holds them already.
    bool write(const QByteArray& content, QString* reason);

    bool read_ = false;
    // Why the file must not be replaced, when it must not.
    QString keep_;
    // The file's bytes up to its tail: the part beyond the read limit, from the line
    // that the limit cut, which is not held here but copied at a save.
    QByteArray onDisk_;
    bool hasTail_ = false;
    // Dropped clips whose lines are no longer in the tail: it is not searched again.
    QSet<QByteArray> goneFromTail_;
};
