// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The resume file: where clips were left and the volume, written and read back byte
// for byte whatever the names hold, bounded, and tolerant of what it does not know.

#include "base/lines.h"
#include "base/resumepoints.h"
#include "support/ordinaryuser.h"
#include "support/testsupport.h"

#include <QTest>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

using namespace testing;

namespace {

ResumePoints Points(int volume, bool muted, const QList<ResumePoint>& clips)
{
    ResumePoints points;
    points.volume = volume;
    points.muted = muted;
    points.clips = clips;
    return points;
}

QByteArray Clip(int number)
{
    return "/films/clip " + QByteArray::number(number) + ".mkv";
}

void CompareEqual(const ResumePoints& actual, const ResumePoints& expected)
{
    QCOMPARE(actual.volume, expected.volume);
    QCOMPARE(actual.muted, expected.muted);
    QCOMPARE(actual.clips.size(), expected.clips.size());
    for (qsizetype index = 0; index < expected.clips.size(); ++index) {
        QCOMPARE(actual.clips.at(index).file, expected.clips.at(index).file);
        // To the last bit: QCOMPARE would allow for rounding.
        const double seconds = actual.clips.at(index).seconds;
        QVERIFY2(seconds == expected.clips.at(index).seconds,
                 QByteArray::number(seconds, 'g', 17).constData());
        QVERIFY(actual.clips.at(index).choices == expected.clips.at(index).choices);
        QCOMPARE(actual.clips.at(index).watched, expected.clips.at(index).watched);
        QVERIFY(actual.clips.at(index).length == expected.clips.at(index).length);
    }
}

ino_t Inode(const QString& path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

} // namespace

Q_DECLARE_METATYPE(ResumePoints)
Q_DECLARE_METATYPE(ClipChoices)
Q_DECLARE_METATYPE(QList<double>)

class ResumePointsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void worthResuming_data();
    void worthResuming();
    void roundTripOfAnyName_data();
    void roundTripOfAnyName();
    void leavingKeepsTheLatestFiveHundred();
    void leavingKeepsTheChoices_data();
    void leavingKeepsTheChoices();
    void watchedAndLength_data();
    void watchedAndLength();
    void writtenWithinTheReadBound();
    void readAndWrittenBack_data();
    void readAndWrittenBack();
    void droppedClipDoesNotComeBack_data();
    void droppedClipDoesNotComeBack();
    void fileReadSavedWhenChangedAndReplacedWhenDamaged();
    void fileBeyondTheReadLimitKeepsItsTail();
    void fileThatCannotBeKeptIsNotWritten();
};

void ResumePointsTest::worthResuming_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("kept");
    QTest::newRow("at the start") << 0.0 << 30.0 << false;
    QTest::newRow("5 s in") << 5.0 << 30.0 << false;
    QTest::newRow("just past 5 s") << 5.1 << 30.0 << true;
    QTest::newRow("middle") << 10.0 << 30.0 << true;
    QTest::newRow("just before the last 5 s") << 24.9 << 30.0 << true;
    QTest::newRow("5 s before the end") << 25.0 << 30.0 << false;
    QTest::newRow("played to the end") << 30.0 << 30.0 << false;
    QTest::newRow("clip of 10 s") << 5.5 << 10.0 << false;
    QTest::newRow("length unknown") << 60.0 << 0.0 << false;
}

void ResumePointsTest::worthResuming()
{
    QFETCH(double, seconds);
    QFETCH(double, duration);
    QFETCH(bool, kept);
    QCOMPARE(WorthResuming(seconds, duration), kept);
    // Leaving a clip where it is not worth resuming forgets an earlier place.
    ResumePoints points = Points(1000, false, {{"/a.mkv", 12.0}});
    LeaveClip(points, "/a.mkv", seconds, duration);
    QCOMPARE(ResumePosition(points, "/a.mkv"), kept ? seconds : 0.0);
    // Played through, it stays listed as watched, from the start.
    QCOMPARE(points.clips.size(), kept || PlayedThrough(seconds, duration) ? 1 : 0);
}

void ResumePointsTest::roundTripOfAnyName_data()
{
    QTest::addColumn<ResumePoints>("points");
    QTest::newRow("defaults") << ResumePoints();
    QTest::newRow("muted at a volume") << Points(750, true, {});
    QTest::newRow("silent, not muted") << Points(0, false, {});
    QTest::newRow("plain and fractional") << Points(1000, false, {{"/films/a.mkv", 600.0}, {"b.mp4", 5.125}});
    QTest::newRow("spaces, percent, plus") << Points(500, false, {{" /my films/100% + more .mkv ", 61.5}});
    QTest::newRow("Latin-1, not UTF-8") << Points(1000, false, {{"/films/caf\xe9.mkv", 42.0}});
    QTest::newRow("UTF-8") << Points(1000, false, {{"/films/\xe6\x98\xa0\xe7\x94\xbb.mkv", 42.0}});
    QTest::newRow("line ends and controls")
        << Points(1000, false, {{"/films/a\r\nclip 9.000 /b\n\x01\x7f.mkv", 7.0}});
    QTest::newRow("every byte but NUL") << [] {
        QByteArray name;
        for (int byte = 1; byte < 256; ++byte) {
            name += static_cast<char>(byte);
        }
        return Points(1000, false, {{name, 3600.0}});
    }();
}

void ResumePointsTest::roundTripOfAnyName()
{
    QFETCH(ResumePoints, points);
    const QByteArray content = FormatResumePoints(points);
    // One line per clip and three of its own, whatever the names hold.
    QCOMPARE(content.count('\n'), 3 + points.clips.size());
    QCOMPARE(content.count('\r'), 3 + points.clips.size());
    CompareEqual(ParseResumePoints(content), points);
    for (const ResumePoint& clip : points.clips) {
        QCOMPARE(ResumePosition(ParseResumePoints(content), clip.file), clip.seconds);
    }
}

void ResumePointsTest::leavingKeepsTheLatestFiveHundred()
{
    ResumePoints points;
    for (int number = 1; number <= kResumeClipLimit + 1; ++number) {
        LeaveClip(points, Clip(number), 10.0 + number, 3600.0);
    }
    QCOMPARE(points.clips.size(), kResumeClipLimit);
    QCOMPARE(ResumePosition(points, Clip(1)), 0.0);
    QCOMPARE(ResumePosition(points, Clip(2)), 12.0);
    // Left again, a clip becomes the latest and is listed once.
    LeaveClip(points, Clip(2), 100.0, 3600.0);
    QCOMPARE(points.clips.size(), kResumeClipLimit);
    QCOMPARE(points.clips.constFirst().file, Clip(2));
    QCOMPARE(points.clips.constFirst().seconds, 100.0);
    // So the next one pushes out clip 3, now the oldest, and not clip 2.
    LeaveClip(points, Clip(1000), 50.0, 3600.0);
    QCOMPARE(ResumePosition(points, Clip(3)), 0.0);
    QCOMPARE(ResumePosition(points, Clip(2)), 100.0);
    QCOMPARE(points.clips.constLast().file, Clip(4));
    CompareEqual(ParseResumePoints(FormatResumePoints(points)), points);
}

void ResumePointsTest::leavingKeepsTheChoices_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<ClipChoices>("choices");
    // Where it opens next time and with what; kept at all.
    QTest::addColumn<double>("opening");
    QTest::addColumn<ClipChoices>("kept");
    QTest::addColumn<bool>("listed");
    const ClipChoices some{2, 0, 0.3, -0.1};
    QTest::newRow("half-way") << 50.0 << some << 50.0 << some << true;
    QTest::newRow("near the start") << 2.0 << some << 0.0 << some << true;
    QTest::newRow("played to the end") << 99.0 << some << 0.0 << some << true;
    QTest::newRow("a delay alone, near the start")
        << 0.0 << ClipChoices{-1, -1, 0.0, 0.1} << 0.0 << ClipChoices{-1, -1, 0.0, 0.1} << true;
    QTest::newRow("no choices, near the start") << 2.0 << ClipChoices() << 0.0 << ClipChoices() << false;
    QTest::newRow("choices beyond the limits, half-way")
        << 50.0 << ClipChoices{0, -2, 0.0, 0.0} << 50.0 << ClipChoices() << true;
    QTest::newRow("a delay beyond the limit, near the start")
        << 2.0 << ClipChoices{-1, -1, 1e9, 0.0} << 0.0 << ClipChoices() << false;
}

void ResumePointsTest::leavingKeepsTheChoices()
{
    QFETCH(double, seconds);
    QFETCH(ClipChoices, choices);
    QFETCH(double, opening);
    QFETCH(ClipChoices, kept);
    QFETCH(bool, listed);
    ResumePoints points = Points(1000, false, {{"/a", 40.0, ClipChoices{1, 1, 1.0, 1.0}}, {"/b", 30.0}});
    LeaveClip(points, "/a", seconds, 100.0, choices);
    // Whatever it had before goes, and the next start sees the same.
    for (const ResumePoints& read : {points, ParseResumePoints(FormatResumePoints(points))}) {
        QCOMPARE(read.clips.size(), listed ? 2 : 1);
        QCOMPARE(read.clips.constFirst().file, listed ? QByteArray("/a") : QByteArray("/b"));
        QCOMPARE(ResumePosition(read, "/a"), opening);
        QVERIFY(ResumeChoices(read, "/a") == kept);
    }
    QCOMPARE(points.dropped.contains("/a"), !listed);
}

// A clip's journey, step by step: left at a time (a negative one: the engine told its
// end there, at the length; -1 marked watched by the viewer, -2 marked not watched).
using Journey = QList<double>;

void ResumePointsTest::watchedAndLength_data()
{
    QTest::addColumn<Journey>("steps");
    QTest::addColumn<bool>("watched");
    QTest::addColumn<double>("opening");
    QTest::addColumn<bool>("listed");
    QTest::newRow("opened and left at the start: its length kept") << Journey{0.0} << false << 0.0 << true;
    QTest::newRow("left half-way") << Journey{50.0} << false << 50.0 << true;
    QTest::newRow("left at 89 %") << Journey{89.0} << false << 89.0 << true;
    QTest::newRow("left at 90 %") << Journey{90.0} << true << 90.0 << true;
    QTest::newRow("played to its end") << Journey{-3.0} << true << 0.0 << true;
    QTest::newRow("watched, then re-watched from the start")
        << Journey{-3.0, 0.0, 20.0} << true << 20.0 << true;
    QTest::newRow("marked not watched: place and mark go")
        << Journey{-3.0, 40.0, -2.0} << false << 0.0 << true;
    QTest::newRow("marked watched, keeping its place") << Journey{40.0, -1.0} << true << 40.0 << true;
}

void ResumePointsTest::watchedAndLength()
{
    QFETCH(Journey, steps);
    QFETCH(bool, watched);
    QFETCH(double, opening);
    QFETCH(bool, listed);
    constexpr double kLength = 100.0;
    ResumePoints points = Points(1000, false, {{"/other", 30.0}});
    for (const double step : std::as_const(steps)) {
        NoteLength(points, "/a", kLength);
        if (step == -1.0 || step == -2.0) {
            MarkWatched(points, "/a", step == -1.0);
        } else {
            LeaveClip(points, "/a", step < 0.0 ? kLength : step, kLength, {}, step < 0.0);
        }
    }
    for (const ResumePoints& read : {points, ParseResumePoints(FormatResumePoints(points))}) {
        const ResumePoint clip = ResumeClip(read, "/a");
        QCOMPARE(clip.file.isEmpty(), !listed);
        QCOMPARE(clip.watched, watched);
        QCOMPARE(ResumePosition(read, "/a"), opening);
        QCOMPARE(clip.length, listed ? kLength : 0.0);
        QCOMPARE(ResumePosition(read, "/other"), 30.0);
    }
    // Without a length or a mark, a clip the viewer clears is let go of.
    MarkWatched(points, "/other", false);
    QVERIFY(ResumeClip(points, "/other").file.isEmpty());
    QVERIFY(points.dropped.contains("/other"));
}

void ResumePointsTest::writtenWithinTheReadBound()
{
    // Names as long as a path may be: the oldest clips give way to stay readable whole.
    ResumePoints points;
    for (int number = kResumeClipLimit; number >= 1; --number) {
        LeaveClip(points, Clip(number) + QByteArray(4000, 'x'), 60.0, 3600.0);
    }
    const QByteArray content = FormatResumePoints(points);
    QVERIFY(content.size() <= kResumeReadLimit);
    const ResumePoints read = ParseResumePoints(content);
    QVERIFY(read.clips.size() > 50);
    QVERIFY(read.clips.size() < kResumeClipLimit);
    QCOMPARE(read.clips.constFirst().file, points.clips.constFirst().file);
}

void ResumePointsTest::readAndWrittenBack_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<ResumePoints>("expected");
    QTest::addColumn<QByteArray>("kept");
    // The content is written back byte for byte.
    QTest::addColumn<bool>("unchanged");
    const QByteArray first = "flickbin resume 1\r\n";
    const QByteArray own = first + "volume 1000\r\nmuted 0\r\n";
    QTest::newRow("empty") << QByteArray() << ResumePoints() << QByteArray() << false;
    QTest::newRow("not ours") << QByteArray("volume 300\r\nclip 10 /a\r\n") << ResumePoints() << QByteArray()
                              << false;
    QTest::newRow("binary") << QByteArray("\x00\xff\x13\nflickbin resume 1\n", 22) << ResumePoints()
                            << QByteArray() << false;
    QTest::newRow("the program's own lines")
        << first + "volume 750\r\nmuted 1\r\nclip 612.480 /a\r\nclip 612.4803333333333 /b\r\n"
                   "clip 5.000000000000001 /c\r\nclip 100000000.000 /d\r\n"
        << Points(750, true,
                  {{"/a", 612.48}, {"/b", 612.4803333333333}, {"/c", 5.000000000000001}, {"/d", 1e8}})
        << QByteArray() << true;
    QTest::newRow("choices")
        << own + "clip 612.480 audio=2 subtitles=0 subtitle-delay=0.300 audio-delay=-0.100 /a\r\n"
                 "clip 0.000 audio=3 /b\r\nclip 10.000 subtitle-delay=0.000000000000001 /c\r\n"
        << Points(1000, false,
                  {{"/a", 612.48, {2, 0, 0.3, -0.1}},
                   {"/b", 0.0, {3, -1, 0.0, 0.0}},
                   {"/c", 10.0, {-1, -1, 1e-15, 0.0}}})
        << QByteArray() << true;
    // Near the start a clip is kept for its choices alone, from the beginning.
    QTest::newRow("choices in any order, near the start")
        << first +
               "clip 3 audio-delay=0.5 subtitles=1 /a\r\nclip 0.0001 subtitle-delay=0 audio-delay=-0 /b\r\n"
               "clip 20 audio=1 /b\r\n"
        << Points(1000, false, {{"/a", 0.0, {-1, 1, 0.0, 0.5}}}) << QByteArray() << false;
    QTest::newRow("watched and lengths")
        << own + "clip 612.480 watched=1 length=5400.000 /a\r\nclip 0.000 audio=2 length=60.500 /b\r\n"
                 "clip 0.000 watched=1 /c\r\n"
        << Points(1000, false,
                  {{"/a", 612.48, {}, true, 5400.0},
                   {"/b", 0.0, {2, -1, 0.0, 0.0}, false, 60.5},
                   {"/c", 0.0, {}, true}})
        << QByteArray() << true;
    const QByteArray badMarks =
        "clip 10 watched=0 /a\r\nclip 10 watched=1 watched=1 /a\r\nclip 10 length=0 /a\r\n"
        "clip 10 length=-1 /a\r\nclip 10 length=1e9 /a\r\nclip 10 length=nan /a\r\n"
        "clip 10 watched= /a\r\nclip 10 length=1 length=2 /a\r\n";
    QTest::newRow("bad marks and lengths, kept") << first + badMarks << ResumePoints() << badMarks << false;
    QTest::newRow("marks near the start, in any order")
        << first + "clip 3 length=90 watched=1 /a\r\nclip 2 length=9 /b\r\n"
        << Points(1000, false, {{"/a", 0.0, {}, true, 90.0}, {"/b", 0.0, {}, false, 9.0}}) << QByteArray()
        << false;
    const QByteArray badChoices =
        "clip 10 audio=0 /a\r\nclip 10 subtitles=-1 /a\r\nclip 10 audio=x /a\r\n"
        "clip 10 speed=2 /a\r\nclip 10 audio=1 audio=2 /a\r\n"
        "clip 10 subtitle-delay=nan /a\r\nclip 10 audio-delay=1e9 /a\r\n"
        "clip 10 audio= /a\r\nclip 10 =1 /a\r\nclip 10  /a\r\nclip 10 audio=1  /a\r\n"
        "clip 10 audio=1000001 /a\r\nclip 10 /a audio=1\r\n";
    QTest::newRow("bad choices, kept") << first + badChoices << ResumePoints() << badChoices << false;
    QTest::newRow("LF and CR line ends") << QByteArray("flickbin resume 1\nvolume 300\rclip 10 /a\n")
                                         << Points(300, false, {{"/a", 10.0}}) << QByteArray() << false;
    // Three decimals would write 0.000, which reads as no time; the program itself never
    // keeps a time this close to the start, and opens such a clip from the beginning.
    QTest::newRow("times at the start")
        << first + "clip 0.0001 /b\r\nclip 5 /c\r\nclip 0.000 /d\r\nclip 6.25 /e\r\n"
        << Points(1000, false, {{"/e", 6.25}}) << QByteArray() << false;
    QTest::newRow("times to the last digit")
        << first + "clip 1e2 /a\r\nclip 7.1234567890123456789 /b\r\nclip 0006.5 /c\r\n"
        << Points(1000, false, {{"/a", 100.0}, {"/b", 7.1234567890123456789}, {"/c", 6.5}}) << QByteArray()
        << false;
    QTest::newRow("a clip named again: the first line counts")
        << first + "clip 30 /a\r\nclip 40 /a\r\nclip 0.5 /b\r\nclip 50 /b\r\nclip 60 /%41\r\nclip 70 /A\r\n"
        << Points(1000, false, {{"/a", 30.0}, {"/A", 60.0}}) << QByteArray() << false;
    QTest::newRow("volume and mute again: the first counts")
        << first + "volume 250\r\nmuted 1\r\nvolume 300\r\nmuted 0\r\n"
        << Points(250, true, {}) << QByteArray() << false;
    QTest::newRow("lines of other versions and notes, kept with their line ends")
        << first + "subtitle-delay 0.5\r\n# my note\n\r\nclip 10 /a\rgarbage \xff\r\nvolume 250\r\nspeed "
                   "2\r\n# end"
        << Points(250, false, {{"/a", 10.0}})
        << QByteArray("subtitle-delay 0.5\r\n# my note\n\r\ngarbage \xff\r\nspeed 2\r\n# end") << false;
    QTest::newRow("unknown lines after the program's own")
        << own + "clip 10.000 /a\r\nwatched /b\r\n\r\n# the end\r\n"
        << Points(1000, false, {{"/a", 10.0}}) << QByteArray("watched /b\r\n\r\n# the end\r\n") << true;
    const QByteArray badVolumes =
        "volume 1001\r\nvolume -1\r\nvolume x\r\nvolume\r\nmuted 2\r\nmuted\r\nmuted 1 \r\n";
    QTest::newRow("bad volumes and mutes, kept")
        << first + badVolumes << ResumePoints() << badVolumes << false;
    const QByteArray badTimes = "clip x /a\r\nclip -3 /a\r\nclip nan /a\r\nclip inf /a\r\nclip 1e300 /a\r\n";
    QTest::newRow("bad times, kept") << first + badTimes << ResumePoints() << badTimes << false;
    const QByteArray badNames = "clip 10 \r\nclip 10\r\nclip 10 /a b\r\nclip 10 /a%zz\r\nclip 10 /a%4\r\n"
                                "clip 10 /a+b\r\nclip 10 /caf\xe9\r\nclip 10 %\r\n";
    QTest::newRow("bad names, kept") << first + badNames << ResumePoints() << badNames << false;
    QTest::newRow("escapes in lower case")
        << first + "clip 10 /caf%e9%20au%20lait.mkv\r\nclip 20 /caf%E9%20au%20lait.mkv\r\nclip 30 /%2f%7E\r\n"
        << Points(1000, false, {{"/caf\xe9 au lait.mkv", 10.0}, {"//~", 30.0}}) << QByteArray() << false;
    QTest::newRow("cut in a line") << first + "clip 30 /a\r\nclip 4" << Points(1000, false, {{"/a", 30.0}})
                                   << QByteArray("clip 4") << false;
    // Past the limit, clips are not read but kept, all but the later lines of a clip read.
    QByteArray clips;
    ResumePoints limit;
    for (int number = 1; number <= kResumeClipLimit; ++number) {
        clips += "clip 9.000 /" + QByteArray::number(number) + "\r\n";
        limit.clips.append({"/" + QByteArray::number(number), 9.0});
    }
    const QByteArray pastTheLimit = "clip 9.000 /501\r\n# note\r\nclip 3 /502\r\nclip 9.000 /501\r\n";
    QTest::newRow("more than 500 clips") << own + clips + pastTheLimit + "clip 10 /1\r\n"
                                         << limit << pastTheLimit << false;
    // Long names: the clips that the program's own lines hold within the read limit.
    const auto longName = [](int number) {
        return "/" + QByteArray::number(number).rightJustified(4, '0') + QByteArray(4000, 'x');
    };
    constexpr int kLongLine = 4018;
    const int fitting = static_cast<int>((kResumeReadLimit - own.size()) / kLongLine);
    QByteArray longLines;
    ResumePoints longPoints;
    QByteArray longKept;
    for (int number = 1; number <= 100; ++number) {
        const QByteArray line = "clip 9.000 " + longName(number) + "\r\n";
        QCOMPARE(line.size(), kLongLine);
        longLines += line;
        if (number <= fitting) {
            longPoints.clips.append({longName(number), 9.0});
        } else {
            longKept += line;
        }
    }
    QTest::newRow("more than the read limit holds") << own + longLines << longPoints << longKept << true;
}

void ResumePointsTest::readAndWrittenBack()
{
    QFETCH(QByteArray, content);
    QFETCH(ResumePoints, expected);
    QFETCH(QByteArray, kept);
    QFETCH(bool, unchanged);
    const ResumePoints read = ParseResumePoints(content);
    CompareEqual(read, expected);
    QCOMPARE(read.kept, kept);

    // The program's own lines, then what it keeps, within what it reads back.
    const QByteArray written = FormatResumePoints(read);
    QVERIFY(written.endsWith(kept));
    QVERIFY(written.size() - kept.size() <= kResumeReadLimit);
    if (unchanged) {
        QCOMPARE(written, content);
    }
    // Read again, the same; written again, the same bytes.
    const ResumePoints again = ParseResumePoints(written);
    CompareEqual(again, read);
    QCOMPARE(again.kept, read.kept);
    QCOMPARE(FormatResumePoints(again), written);
}

void ResumePointsTest::droppedClipDoesNotComeBack_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("position");
    QTest::newRow("a clip of the list, left again") << QByteArray("/1") << 30.0 << 30.0;
    QTest::newRow("a clip of the list, played to the end") << QByteArray("/1") << 100.0 << 0.0;
    QTest::newRow("a clip past the limit, left again") << QByteArray("/501") << 30.0 << 30.0;
    QTest::newRow("a clip past the limit, played to the end") << QByteArray("/501") << 100.0 << 0.0;
    QTest::newRow("a clip past the limit, left at the start") << QByteArray("/501") << 2.0 << 0.0;
}

void ResumePointsTest::droppedClipDoesNotComeBack()
{
    QFETCH(QByteArray, file);
    QFETCH(double, seconds);
    QFETCH(double, position);
    // 500 clips, then more, each file named twice.
    QByteArray content = "flickbin resume 1\r\n";
    for (int number = 1; number <= kResumeClipLimit; ++number) {
        content += "clip 60 /" + QByteArray::number(number) + "\r\n";
    }
    content += "clip 70 /501\r\nclip 80 /502\r\nclip 90 /1\r\nclip 75 /501\r\n";
    ResumePoints points = ParseResumePoints(content);
    LeaveClip(points, file, seconds, 100.0);
    // Room for clips that were past the limit to be read at the next start.
    MarkWatched(points, "/250", false);
    MarkWatched(points, "/251", false);
    for (int round = 0; round < 2; ++round) {
        const QByteArray written = FormatResumePoints(points);
        points = ParseResumePoints(written);
        QCOMPARE(ResumePosition(points, file), position);
        QCOMPARE(ResumePosition(points, "/250"), 0.0);
        const QList<QByteArray> lines = SplitLines(written);
        const qsizetype named = std::count_if(lines.cbegin(), lines.cend(), [&file](const QByteArray& line) {
            return line.endsWith(' ' + file);
        });
        // Played through, it is listed once as watched, from the start.
        QCOMPARE(named, position > 0.0 || PlayedThrough(seconds, 100.0) ? 1 : 0);
    }
}

void ResumePointsTest::fileReadSavedWhenChangedAndReplacedWhenDamaged()
{
    TempProgramFolder folder;
    QCOMPARE(ResumePointsPath(), folder.filePath(kResumeFileName));

    // Never read, never written: nothing is known of what the file holds.
    ResumeFile unread;
    unread.points.volume = 200;
    QVERIFY(unread.save(nullptr));
    QVERIFY(!folder.exists(kResumeFileName));

    // Missing: the defaults, and nothing to write while they stay.
    ResumeFile resume;
    resume.read();
    CompareEqual(resume.points, ResumePoints());
    QVERIFY(resume.save(nullptr));
    QVERIFY(!folder.exists(kResumeFileName));

    LeaveClip(resume.points, "/films/a.mkv", 12.5, 60.0);
    resume.points.muted = true;
    QString error;
    QVERIFY2(resume.save(&error), qPrintable(error));
    QCOMPARE(folder.read(kResumeFileName), FormatResumePoints(resume.points));

    // Read again and unchanged: the file is left as it is.
    const ino_t written = Inode(folder.filePath(kResumeFileName));
    ResumeFile again;
    again.read();
    CompareEqual(again.points, resume.points);
    QVERIFY(again.save(nullptr));
    QCOMPARE(Inode(folder.filePath(kResumeFileName)), written);

    // Damaged: read as the defaults, and replaced whole at the next save.
    folder.write(kResumeFileName, QByteArray(300 * 1024, '\xff'));
    ResumeFile damaged;
    damaged.read();
    CompareEqual(damaged.points, ResumePoints());
    damaged.points.volume = 400;
    QVERIFY(damaged.save(nullptr));
    CompareEqual(ParseResumePoints(folder.read(kResumeFileName)), Points(400, false, {}));

    // A pipe at the name is neither read nor written.
    QVERIFY(QFile::remove(folder.filePath(kResumeFileName)));
    QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath(kResumeFileName)).constData(), 0600), 0);
    ResumeFile pipe;
    pipe.read();
    CompareEqual(pipe.points, ResumePoints());
    pipe.points.volume = 100;
    QVERIFY(!pipe.save(&error));
    QVERIFY(!error.isEmpty());
    struct stat status = {};
    QCOMPARE(::lstat(QFile::encodeName(folder.filePath(kResumeFileName)).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
}

namespace {

// A file of ours reaching past the read limit: three clips, notes up to the limit, and
// beyond it later lines of two of the clips. The limit falls between the CR and the LF
// of a clip's line: that line is not read, and stays whole.
QByteArray LongFile()
{
    QByteArray content = "flickbin resume 1\r\nvolume 300\r\nmuted 0\r\nclip 60.000 /a\r\nclip 70.000 /b\r\n"
                         "clip 80.000 /c\r\nsubtitle-delay 0.5\n";
    const QByteArray cut = "clip 95.000 /d\r";
    for (int number = 0; content.size() < kResumeReadLimit - 200; ++number) {
        content += "# note " + QByteArray::number(number) + ' ' + QByteArray(60, 'n') + "\r\n";
    }
    content += "# " + QByteArray(kResumeReadLimit - content.size() - cut.size() - 4, 'x') + "\r\n";
    content += cut;
    return content + "\nclip 90.000 /a\r\n# after\nclip 99.000 /b\r\n# the end";
}

} // namespace

void ResumePointsTest::fileBeyondTheReadLimitKeepsItsTail()
{
    TempProgramFolder folder;
    const QByteArray original = LongFile();
    QCOMPARE(original.mid(kResumeReadLimit - 1, 2), "\r\n");
    folder.write(kResumeFileName, original);
    ResumeFile resume;
    resume.read();
    CompareEqual(resume.points, Points(300, false, {{"/a", 60.0}, {"/b", 70.0}, {"/c", 80.0}}));
    QCOMPARE(ResumePosition(resume.points, "/d"), 0.0);

    // Unchanged, it is not written.
    const ino_t inode = Inode(folder.filePath(kResumeFileName));
    QString error;
    QVERIFY2(resume.save(&error), qPrintable(error));
    QCOMPARE(Inode(folder.filePath(kResumeFileName)), inode);

    // A clip left: its line comes first, and every byte of the file follows.
    const qsizetype ownLines = original.indexOf("clip 60");
    LeaveClip(resume.points, "/e", 30.0, 100.0);
    QVERIFY2(resume.save(&error), qPrintable(error));
    QByteArray expected = original;
    expected.insert(ownLines, "clip 30.000 /e\r\n");
    QCOMPARE(folder.read(kResumeFileName), expected);

    // A clip let go of (marked not watched, with nothing else kept) goes with its later
    // line beyond the limit, which would count once the clip's own line is gone; the
    // later line of a clip still listed never counts, and stays.
    MarkWatched(resume.points, "/a", false);
    QVERIFY2(resume.save(&error), qPrintable(error));
    expected.remove(expected.indexOf("clip 60.000 /a\r\n"), 16);
    expected.remove(expected.indexOf("clip 90.000 /a\r\n"), 16);
    QCOMPARE(folder.read(kResumeFileName), expected);
    QVERIFY(expected.endsWith("clip 99.000 /b\r\n# the end"));
    QVERIFY2(resume.save(&error), qPrintable(error));
    QCOMPARE(folder.read(kResumeFileName), expected);

    // Read again, as the next start reads it.
    ResumeFile next;
    next.read();
    CompareEqual(next.points, Points(300, false, {{"/e", 30.0}, {"/b", 70.0}, {"/c", 80.0}}));
    QVERIFY(next.save(nullptr));
    QCOMPARE(folder.read(kResumeFileName), expected);
}

void ResumePointsTest::fileThatCannotBeKeptIsNotWritten()
{
    TempProgramFolder folder;
    const QString path = folder.filePath(kResumeFileName);
    const QByteArray original = LongFile();
    QString error;

    // Changed by another program since it was read: where the unread part starts is
    // not known any more.
    folder.write(kResumeFileName, original);
    ResumeFile changed;
    changed.read();
    QByteArray edited = original;
    edited.replace("volume 300", "volume 301");
    folder.write(kResumeFileName, edited);
    LeaveClip(changed.points, "/e", 30.0, 100.0);
    QVERIFY(!changed.save(&error));
    QVERIFY(error.contains(QStringLiteral("changed")));
    QCOMPARE(folder.read(kResumeFileName), edited);

    // Larger than what is copied through memory (a sparse file: no disk taken).
    folder.write(kResumeFileName, original);
    QVERIFY(QFile::resize(path, kResumeKeepLimit + 1));
    const ino_t inode = Inode(path);
    ResumeFile large;
    large.read();
    CompareEqual(large.points, Points(300, false, {{"/a", 60.0}, {"/b", 70.0}, {"/c", 80.0}}));
    LeaveClip(large.points, "/e", 30.0, 100.0);
    error.clear();
    QVERIFY(!large.save(&error));
    QVERIFY(error.contains(QStringLiteral("64 MiB")));
    QCOMPARE(Inode(path), inode);
    QCOMPARE(QFileInfo(path).size(), kResumeKeepLimit + 1);

    // Not readable: nothing of it is known, so nothing replaces it.
    folder.write(kResumeFileName, "flickbin resume 1\r\nvolume 300\r\n");
    QVERIFY(QFile::setPermissions(path, {}));
    const OrdinaryUser user(folder.path());
    if (!user.failure().isEmpty()) {
        QSKIP(qPrintable(user.failure()));
    }
    ResumeFile unreadable;
    unreadable.read();
    unreadable.points.volume = 100;
    error.clear();
    QVERIFY(!unreadable.save(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(folder.read(kResumeFileName), QByteArray("flickbin resume 1\r\nvolume 300\r\n"));
}

QTEST_GUILESS_MAIN(ResumePointsTest)
#include "test_resumepoints.moc"
