// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The media controls' rules, on a player of plain values: what the bus reads of the
// clip, and what its requests ask of the player. What only the bus's own typing can
// send goes over a private session bus.

#include "base/droppedfiles.h"
#include "player/mediacontrols.h"
#include "support/testsupport.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTest>

#include <limits>

namespace {

// The bus name, object path and interface that a media player takes under MPRIS. The tests send
// their calls to these three and listen for Seeked on them, so they must match what offer()
// registers, or every call over the bus goes unanswered.
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.flickbin");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
// NaN compares false with every number, so a check such as "below the least" or "above the most"
// does not catch it. It needs rows of its own beside the infinities.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The player as the controls see it, recording what they ask.
struct FakePlayer
{
    // Bytes and not a QString, as a file name on Linux need not be UTF-8. Empty means that no clip
    // is open.
    QByteArray file;
    bool playing = false;
    // Position and duration are in seconds, while the bus counts microseconds: 61.5 here is
    // 61500000 there. A duration of 0 stands for a length not known.
    double position = 0.0;
    double duration = 0.0;
    // The targets as numbers, in seconds, for the tests that compare them as such. The same seeks
    // go into asked as text, among the other requests.
    QList<double> seeks{};
    // Every change asked of the player, in order.
    QStringList asked{};
    // The clip's own title, as the engine read it.
    QString ownTitle{};
    // Whether there is a file before and after it.
    bool hasPrevious = false;
    // Read afresh by hasNeighbour, so a test can change it while the controls are alive.
    bool hasNext = false;

    // The hooks hold this pointer and read the fields when called. The FakePlayer must therefore
    // outlive the controls made from it and stay where it is; the tests declare it first, so it is
    // destroyed last. Play is not noted in asked, and shows in the playing field alone.
    MediaControls::Player hooks()
    {
        return {
            .fileName = [this] { return file; },
            .fileTitle = [this] { return ownTitle; },
            .isPlaying = [this] { return playing; },
            .position = [this] { return position; },
            .duration = [this] { return duration; },
            .volume = [] { return 1.0; },
            .rate = [] { return 1.0; },
            .play = [this] { playing = true; },
            .pause =
                [this] {
                    playing = false;
                    asked.append(QStringLiteral("pause"));
                },
            .seekTo =
                [this](double seconds) {
                    // The position moves at once, so a relative seek that follows starts from the
                    // new place. The text has no trailing zeros: a seek to 25.0 reads "seek 25".
                    seeks.append(seconds);
                    position = seconds;
                    asked.append(QStringLiteral("seek %1").arg(seconds));
                },
            .setVolume = [this](double volume) { asked.append(QStringLiteral("volume %1").arg(volume)); },
            .setRate = [this](double rate) { asked.append(QStringLiteral("rate %1").arg(rate)); },
            .openFile =
                [this](const QByteArray& name) {
                    // Only the name changes here. The controls are not told of a new clip until
                    // the test calls clipChanged().
                    asked.append(QStringLiteral("open"));
                    file = name;
                },
            .raise = [] {},
            .quit = [] {},
            .hasNeighbour = [this](int direction) { return direction > 0 ? hasNext : hasPrevious; },
            .stepFile = [this](int direction) { asked.append(QStringLiteral("step %1").arg(direction)); },
        };
    }
};

// Hears the Seeked signal on the bus.
class SeekedRecorder : public QObject
{
    Q_OBJECT

public:
    // Positions in microseconds, in the order they came, so that a signal sent twice shows as two
    // entries.
    QList<qlonglong> landed;

private Q_SLOTS:
    // The parameter must stay a qlonglong, which is the bus's int64: the SLOT() text used to
    // connect and the type of the signal are both matched against it.
    void seeked(qlonglong position) { landed.append(position); }
};

} // namespace

// Qt Test runs the private slots in turn, calling each test once for each row of the function of
// the same name ending in _data. Each run makes its own player and controls; the bus is shared.
class MediaControlsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void metadataOfTheClip_data();
    void metadataOfTheClip();
    void noClipIsNoTrack();
    void playStateAndStop();
    void seeksStayWithinTheClip();
    void numbersNotFiniteChangeNothing_data();
    void numbersNotFiniteChangeNothing();
    void positionStaysWithinTheClip_data();
    void positionStaysWithinTheClip();
    void openUri_data();
    void openUri();
    void nextAndPreviousTellTheTruth();

private:
    // The controls' own connection and a desktop's, on the private bus.
    QDBusConnection controlsBus() const;
    // Two names give two connections, so a request truly crosses the bus. Asking again for a name
    // already connected gives the same connection, so calling these repeatedly opens nothing new.
    QDBusConnection desktopBus() const;

    // Made once for all the tests. Those that need the bus ask isRunning() first and skip
    // themselves where there is none.
    std::unique_ptr<testing::SessionBus> bus_;
};

void MediaControlsTest::initTestCase()
{
    bus_ = std::make_unique<testing::SessionBus>();
}

QDBusConnection MediaControlsTest::controlsBus() const
{
    return QDBusConnection::connectToBus(bus_->address(), QStringLiteral("controls"));
}

QDBusConnection MediaControlsTest::desktopBus() const
{
    return QDBusConnection::connectToBus(bus_->address(), QStringLiteral("desktop"));
}

void MediaControlsTest::metadataOfTheClip_data()
{
    // The title is looked for in three places, in this order: the book's title, the file's own,
    // the file name. An empty string in the first two columns means there is none there.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("bookTitle");
    QTest::addColumn<QString>("ownTitle");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");
    // With no other title the file name serves, extension and all. The space stays in the title
    // and becomes %20 in the URL.
    QTest::newRow("file name") << QByteArray("/films/Night Train.mkv") << QString() << QString()
                               << QStringLiteral("Night Train.mkv")
                               << QStringLiteral("file:///films/Night%20Train.mkv");
    QTest::newRow("book title") << QByteArray("/films/nt.mkv") << QStringLiteral("Night Train") << QString()
                                << QStringLiteral("Night Train") << QStringLiteral("file:///films/nt.mkv");
    // The book's title is the viewer's own: it comes before the one the file carries.
    QTest::newRow("book title over the file's")
        << QByteArray("/films/nt.mkv") << QStringLiteral("Night Train") << QStringLiteral("NT (2019) [1080p]")
        << QStringLiteral("Night Train") << QStringLiteral("file:///films/nt.mkv");
    // Without a title from the book, the file's own comes before the file name, which would have
    // read "nt.mkv".
    QTest::newRow("file's own title")
        << QByteArray("/films/nt.mkv") << QString() << QStringLiteral("Nachtzug")
        << QStringLiteral("Nachtzug") << QStringLiteral("file:///films/nt.mkv");
    // Bytes that are not UTF-8 are shown a character per byte, and the URL keeps the
    // bytes, so that it still names the file.
    QTest::newRow("Latin-1 name") << QByteArray("/films/caf\xe9.mp4") << QString() << QString()
                                  << QStringLiteral("caf\u00e9.mp4")
                                  << QStringLiteral("file:///films/caf%E9.mp4");
}

void MediaControlsTest::metadataOfTheClip()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, bookTitle);
    QFETCH(QString, ownTitle);
    QFETCH(QString, title);
    QFETCH(QString, url);
    // A length that is not a whole number of seconds shows that the fraction is kept: 61.5 s must
    // read as 61500000 microseconds.
    FakePlayer player{.file = file, .duration = 61.5, .seeks = {}, .asked = {}, .ownTitle = ownTitle};
    MediaControls controls(player.hooks(), QStringLiteral("org.flickbin.Flickbin"));
    controls.setTitle(bookTitle);
    controls.clipChanged();
    const QVariantMap data = controls.metadata();
    QCOMPARE(data.value(QStringLiteral("xesam:title")).toString(), title);
    QCOMPARE(data.value(QStringLiteral("xesam:url")).toString(), url);
    QCOMPARE(data.value(QStringLiteral("mpris:length")), QVariant(qlonglong(61500000)));
    const QString track = qvariant_cast<QDBusObjectPath>(data.value(QStringLiteral("mpris:trackid"))).path();
    // The id in the metadata must be the one setPosition() compares with, as a desktop knows no
    // other.
    QCOMPARE(track, controls.trackId());
    // Each clip opened is a track of its own.
    controls.clipChanged();
    // The same file announced twice still gets a new id, so a request made for the earlier opening
    // cannot be taken for this one.
    QVERIFY(controls.trackId() != track);
}

void MediaControlsTest::noClipIsNoTrack()
{
    FakePlayer player;
    MediaControls controls(player.hooks(), QString());
    const QVariantMap data = controls.metadata();
    // The whole list of keys is compared, so an empty title or a length of 0 put in would fail
    // here. The path below is the one MPRIS sets aside for having no track.
    QCOMPARE(data.keys(), QStringList{"mpris:trackid"});
    QCOMPARE(qvariant_cast<QDBusObjectPath>(data.value(QStringLiteral("mpris:trackid"))).path(),
             QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    QCOMPARE(controls.playbackStatus(), QStringLiteral("Stopped"));
    // Both hooks would leave a trace, playing turned true or an entry in seeks. Neither doing so
    // shows that the controls stop the request before it reaches the player.
    controls.play();
    controls.seekBy(5000000);
    QVERIFY(!player.playing);
    QVERIFY(player.seeks.isEmpty());
}

void MediaControlsTest::playStateAndStop()
{
    // Going by the hooks, a stopped clip looks just like one paused at 0. The controls have to
    // remember for themselves that they stopped it, and forget it when it plays again.
    FakePlayer player{.file = "/films/a.mp4", .position = 12.0, .duration = 60.0, .seeks = {}};
    MediaControls controls(player.hooks(), QString());
    QCOMPARE(controls.playbackStatus(), QStringLiteral("Paused"));
    controls.playPause();
    QCOMPARE(controls.playbackStatus(), QStringLiteral("Playing"));
    controls.playPause();
    QCOMPARE(controls.playbackStatus(), QStringLiteral("Paused"));
    // Stopped, the clip waits at its beginning and says so until it plays again.
    controls.play();
    controls.stop();
    QVERIFY(!player.playing);
    // Exactly one seek: the toggles and play() before it must not move the clip.
    QCOMPARE(player.seeks, QList<double>{0.0});
    QCOMPARE(controls.playbackStatus(), QStringLiteral("Stopped"));
    controls.playPause();
    QVERIFY(player.playing);
    QCOMPARE(controls.playbackStatus(), QStringLiteral("Playing"));
}

void MediaControlsTest::seeksStayWithinTheClip()
{
    FakePlayer player{.file = "/films/a.mp4", .position = 20.0, .duration = 60.0, .seeks = {}};
    MediaControls controls(player.hooks(), QString());
    controls.clipChanged();
    // The offsets are in microseconds. 20 s less 30 s would be -10 s and is held to 0; from there
    // 90 s on is held to the length, 60 s.
    controls.seekBy(-30000000);
    controls.seekBy(90000000);
    // From the end, where the engine's clock has run a little past it.
    player.position = 60.000726;
    // 57.5 and not 57.500726: the position is held to the clip's length before the 2.5 s are taken
    // off.
    controls.seekBy(-2500000);
    QCOMPARE(player.seeks, (QList<double>{0.0, 60.0, 57.5}));
    // SetPosition is heard only for the track playing and a time within it.
    player.seeks.clear();
    // Only the last of the four calls is carried out. The first names another track, the second
    // asks for 61 s of a 60 s clip, the third lies before the beginning. Unlike a relative seek,
    // these are dropped and not held to the nearest end.
    controls.setPosition(QStringLiteral("/org/flickbin/Flickbin/Track/999"), 10000000);
    controls.setPosition(controls.trackId(), 61000000);
    controls.setPosition(controls.trackId(), -1);
    controls.setPosition(controls.trackId(), 10000000);
    QCOMPARE(player.seeks, QList<double>{10.0});
}

void MediaControlsTest::numbersNotFiniteChangeNothing_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("asked");
    // Four members by three values make twelve rows, each expecting that nothing is asked of the
    // player.
    const QList<std::pair<const char*, double>> notFinite{
        {"NaN", kNaN}, {"+inf", kInfinity}, {"-inf", -kInfinity}};
    // Properties are written as doubles; the methods' int64 can only be sent a double
    // in its place.
    for (const char* member : {"Rate", "Volume", "Seek", "SetPosition"}) {
        for (const auto& [name, value] : notFinite) {
            QTest::addRow("%s %s", member, name)
                << QString::fromLatin1(member) << QVariant(value) << QStringList();
        }
    }
    // What the same members do with a number, so the rows above can fail.
    QTest::newRow("Rate 2") << QStringLiteral("Rate") << QVariant(2.0) << QStringList{"rate 2"};
    // A rate beyond the bounds is held to the nearest one, here 4; in the next row 0.1 becomes
    // 0.25.
    QTest::newRow("Rate 9, the fastest") << QStringLiteral("Rate") << QVariant(9.0) << QStringList{"rate 4"};
    QTest::newRow("Rate 0.1, the slowest")
        << QStringLiteral("Rate") << QVariant(0.1) << QStringList{"rate 0.25"};
    // A rate of 0 must arrive as a pause and never as a rate, as MPRIS has it.
    QTest::newRow("Rate 0, a pause") << QStringLiteral("Rate") << QVariant(0.0) << QStringList{"pause"};
    QTest::newRow("Volume 0.5") << QStringLiteral("Volume") << QVariant(0.5) << QStringList{"volume 0.5"};
    // The player in this test starts at 20 s, so 5 s on is 25.
    QTest::newRow("Seek 5 s") << QStringLiteral("Seek") << QVariant(qlonglong(5000000))
                              << QStringList{"seek 25"};
    QTest::newRow("SetPosition 10 s")
        << QStringLiteral("SetPosition") << QVariant(qlonglong(10000000)) << QStringList{"seek 10"};
}

void MediaControlsTest::numbersNotFiniteChangeNothing()
{
    if (!bus_->isRunning()) {
        QSKIP("no dbus-daemon");
    }
    QFETCH(QString, member);
    QFETCH(QVariant, value);
    QFETCH(QStringList, asked);
    FakePlayer player{.file = "/films/a.mp4", .playing = true, .position = 20.0, .duration = 60.0};
    MediaControls controls(player.hooks(), QString());
    // The controls must be on the bus before a call is sent, and clipChanged() gives the clip the
    // track id that SetPosition needs.
    QVERIFY(controls.offer(controlsBus()));
    controls.clipChanged();
    QDBusMessage call;
    if (member == QLatin1String("Rate") || member == QLatin1String("Volume")) {
        // A property is written through the bus's own Properties interface, which takes the
        // interface, the name and the value wrapped in a variant.
        call = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        call << kPlayer << member << QVariant::fromValue(QDBusVariant(value));
    } else {
        call = QDBusMessage::createMethodCall(kService, kPath, kPlayer, member);
        if (member == QLatin1String("SetPosition")) {
            // The true id of the clip goes first, so that the number alone can be the reason for a
            // refusal.
            call << QVariant::fromValue(QDBusObjectPath(controls.trackId()));
        }
        call << value;
    }
    // The controls live in this same thread and answer from its event loop, so the wait has to
    // keep that loop running. The reply is not looked at: what counts is what reached the player.
    desktopBus().call(call, QDBus::BlockWithGui);
    QCOMPARE(player.asked, asked);
    // The player starts out playing, and only the row with a rate of 0 may change that.
    QCOMPARE(player.playing, !asked.contains(QStringLiteral("pause")));
}

// CanGoNext and CanGoPrevious say whether there is a file there; Next and Previous ask
// for it only then.
void MediaControlsTest::nextAndPreviousTellTheTruth()
{
    if (!bus_->isRunning()) {
        QSKIP("no dbus-daemon");
    }
    FakePlayer player{.file = "/films/ep2.mkv", .duration = 60.0, .hasPrevious = true};
    MediaControls controls(player.hooks(), QString());
    QVERIFY(controls.offer(controlsBus()));
    controls.clipChanged();
    // Asks the bus anew each time. A reply that holds no variant reads as false, so the answers
    // expected to be true are the ones that show the reading works.
    const auto can = [this](const char* name) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << kPlayer << QString::fromLatin1(name);
        const QDBusMessage reply = desktopBus().call(get, QDBus::BlockWithGui);
        return reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
    };
    QVERIFY(can("CanGoPrevious"));
    QVERIFY(!can("CanGoNext"));
    // Next goes first and has no file to go to, so it must leave no entry. Previous then gives the
    // single step, in direction -1.
    for (const char* member : {"Next", "Previous"}) {
        desktopBus().call(
            QDBusMessage::createMethodCall(kService, kPath, kPlayer, QString::fromLatin1(member)),
            QDBus::BlockWithGui);
    }
    QCOMPARE(player.asked, QStringList{QStringLiteral("step -1")});
    // The player changes first and stateChanged() tells the controls after, as they have no other
    // notice of it here.
    player.hasNext = true;
    controls.stateChanged();
    QVERIFY(can("CanGoNext"));
}

void MediaControlsTest::positionStaysWithinTheClip_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::addColumn<qlonglong>("reported");
    QTest::newRow("within") << 61.5 << 120.0 << qlonglong(61500000);
    // The engine's clock after a seek to the end.
    QTest::newRow("past the end") << 120.000726 << 120.0 << qlonglong(120000000);
    QTest::newRow("before the beginning") << -0.04 << 120.0 << qlonglong(0);
    QTest::newRow("not a number") << kNaN << 120.0 << qlonglong(0);
    // With no length known there is no upper limit. Taking the 0 for one would report every
    // position as 0.
    QTest::newRow("length unknown") << 5.0 << 0.0 << qlonglong(5000000);
}

void MediaControlsTest::positionStaysWithinTheClip()
{
    if (!bus_->isRunning()) {
        QSKIP("no dbus-daemon");
    }
    QFETCH(double, position);
    QFETCH(double, duration);
    QFETCH(qlonglong, reported);
    FakePlayer player{.file = "/films/a.mp4", .position = position, .duration = duration};
    MediaControls controls(player.hooks(), QString());
    QVERIFY(controls.offer(controlsBus()));
    controls.clipChanged();
    QCOMPARE(controls.positionUs(), reported);
    // Where a seek landed is told the same way.
    SeekedRecorder recorder;
    QDBusConnection desktop = desktopBus();
    // The subscription has to be in place before seeked() is called, as the bus does not keep a
    // signal for those who come later.
    QVERIFY(desktop.connect(kService, kPath, kPlayer, QStringLiteral("Seeked"), &recorder,
                            SLOT(seeked(qlonglong))));
    controls.seeked(position);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.landed, QList<qlonglong>{reported}, 5000);
    // The connection outlives the row while the recorder does not, so the subscription is taken
    // back before the recorder goes.
    desktop.disconnect(kService, kPath, kPlayer, QStringLiteral("Seeked"), &recorder,
                       SLOT(seeked(qlonglong)));
}

void MediaControlsTest::openUri_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QByteArray>("opened");
    // The escapes are undone once and no more: %25 gives a percent sign, and the "%41" this leaves
    // must not turn into "A". The byte E9 stays as it is.
    QTest::newRow("escaped bytes") << QStringLiteral("file:///films/caf%E9%20%2541.mkv")
                                   << QByteArray("/films/caf\xe9 %41.mkv");
    // The same letter written unescaped becomes its two UTF-8 bytes, C3 A9, where %E9 above stayed
    // a single byte.
    QTest::newRow("characters as UTF-8")
        << QStringLiteral("file:///films/caf\u00e9 bar.mkv") << QByteArray("/films/caf\xc3\xa9 bar.mkv");
    QTest::newRow("this machine") << QStringLiteral("file://localhost/a.mkv") << QByteArray("/a.mkv");
    // Refused, as a file name ends at a NUL for the system: it would be taken as "/tmp/x", another
    // file.
    QTest::newRow("NUL") << QStringLiteral("file:///tmp/x%00y") << QByteArray();
    QTest::newRow("line feed") << QStringLiteral("file:///tmp/x%0Ay.mkv") << QByteArray();
    QTest::newRow("another machine") << QStringLiteral("file://otherhost/a.mkv") << QByteArray();
    // The URI has a scheme but no absolute path, so it does not say which folder the name belongs
    // to.
    QTest::newRow("relative") << QStringLiteral("file:a.mkv") << QByteArray();
}

void MediaControlsTest::openUri()
{
    QFETCH(QString, uri);
    QFETCH(QByteArray, opened);
    // The player starts without a file, so after a refusal its name is still empty, which is what
    // the rows' empty bytes stand for.
    FakePlayer player;
    MediaControls controls(player.hooks(), QString());
    controls.openUri(uri);
    QCOMPARE(player.file, opened);
    QCOMPARE(player.asked, opened.isEmpty() ? QStringList() : QStringList{"open"});
    if (!opened.isEmpty()) {
        // The URL the desktop is told names the very bytes opened.
        controls.clipChanged();
        const QString url = controls.metadata().value(QStringLiteral("xesam:url")).toString();
        // Goes full circle, from URI to bytes to URL and back to bytes. A name changed on either
        // way would not compare equal.
        QCOMPARE(FileOfUri(url.toUtf8()), opened);
    }
}

// No window is needed, but an event loop is: calls and signals on the bus are delivered through
// it.
QTEST_GUILESS_MAIN(MediaControlsTest)
#include "test_mediacontrols.moc"
