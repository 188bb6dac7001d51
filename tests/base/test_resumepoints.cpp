// The resume file: where clips were left and the volume, written and read back byte
// for byte whatever the names hold, bounded, and tolerant of what it does not know.

#include "base/resumepoints.h"
#include "support/testsupport.h"

#include <QTest>

#include <sys/stat.h>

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
        QCOMPARE(actual.clips.at(index).seconds, expected.clips.at(index).seconds);
    }
}

ino_t Inode(const QString& path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

} // namespace

Q_DECLARE_METATYPE(ResumePoints)

class ResumePointsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void worthResuming_data();
    void worthResuming();
    void roundTripOfAnyName_data();
    void roundTripOfAnyName();
    void leavingKeepsTheLatestFiveHundred();
    void writtenWithinTheReadBound();
    void damagedContentIsSkipped_data();
    void damagedContentIsSkipped();
    void fileReadSavedWhenChangedAndReplacedWhenDamaged();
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
    QCOMPARE(points.clips.size(), kept ? 1 : 0);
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

void ResumePointsTest::damagedContentIsSkipped_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<ResumePoints>("expected");
    const QByteArray first = "flickbin resume 1\r\n";
    QTest::newRow("empty") << QByteArray() << ResumePoints();
    QTest::newRow("not ours") << QByteArray("volume 300\r\nclip 10 /a\r\n") << ResumePoints();
    QTest::newRow("binary") << QByteArray("\x00\xff\x13\nflickbin resume 1\n", 22) << ResumePoints();
    QTest::newRow("LF and CR line ends")
        << QByteArray("flickbin resume 1\nvolume 300\rclip 10 /a\n") << Points(300, false, {{"/a", 10.0}});
    QTest::newRow("bad volumes and mutes")
        << first + "volume 1001\r\nvolume -1\r\nvolume x\r\nvolume\r\nmuted 2\r\nmuted\r\nmuted 1 \r\n"
        << ResumePoints();
    QTest::newRow("bad times")
        << first + "clip x /a\r\nclip -3 /a\r\nclip 0 /a\r\nclip nan /a\r\nclip inf /a\r\nclip 1e300 /a\r\n"
        << ResumePoints();
    QTest::newRow("bad names")
        << first +
               "clip 10 \r\nclip 10\r\nclip 10 /a b\r\nclip 10 /a%zz\r\nclip 10 /caf%e9\r\nclip 10 /%41\r\n"
        << ResumePoints();
    QTest::newRow("unknown lines among good ones")
        << first + "speed 2000\r\nclip 10 /a\r\n\r\ngarbage \xff\r\nvolume 250\r\nmuted 1\r\nclip 20 /b\r\n"
        << Points(250, true, {{"/a", 10.0}, {"/b", 20.0}});
    QTest::newRow("a clip twice: the first counts") << first + "clip 30 /a\r\nclip 40 /a\r\n"
                                                    << Points(1000, false, {{"/a", 30.0}});
    QTest::newRow("cut in a line") << first + "clip 30 /a\r\nclip 4" << Points(1000, false, {{"/a", 30.0}});
    QTest::newRow("more than the limit") <<
        [&first] {
            QByteArray content = first;
            for (int number = 1; number <= kResumeClipLimit + 20; ++number) {
                content += "clip 9 /" + QByteArray::number(number) + "\r\n";
            }
            return content;
        }() <<
        [] {
            ResumePoints points;
            for (int number = 1; number <= kResumeClipLimit; ++number) {
                points.clips.append({"/" + QByteArray::number(number), 9.0});
            }
            return points;
        }();
}

void ResumePointsTest::damagedContentIsSkipped()
{
    QFETCH(QByteArray, content);
    QFETCH(ResumePoints, expected);
    CompareEqual(ParseResumePoints(content), expected);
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

QTEST_GUILESS_MAIN(ResumePointsTest)
#include "test_resumepoints.moc"
