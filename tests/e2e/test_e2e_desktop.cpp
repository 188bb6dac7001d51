// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program on a private X server and a private session bus, seen from outside
// as the desktop sees it: the X screen saver held off while a picture plays, a stand-in
// for the session's screen saver service told of each hold, the media controls driven
// by playerctl, and the window matched to its installed desktop entry.

#include "base/version.h"
#include "controls/twips.h"
#include "support/testsupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace testing;

namespace {

// One space is the whole title. start() finds the player window by it and hands its id to the
// tests, which need that id for keys and clicks.
const QString kPlayerTitle = QStringLiteral(" ");
const QString kBookTitle = QStringLiteral("Flickbin " FLICKBIN_VERSION " Movie Book");
// The X screen saver's timeout in the tests, in seconds, and a wait past it.
constexpr int kSaverTimeout = 2;
// 2 x 1000 + 1500 = 3500 ms, so a wait begun right after a key press still ends 1.5 s past the
// saver's timeout.
constexpr int kPastTimeoutMs = kSaverTimeout * 1000 + 1500;

// Ends the program as the desktop does at logout, and waits, the event loop running,
// so that the stand-in service answers what the program says on its way out.
bool Terminate(QProcess& process)
{
    // A program that has already ended counts as success whatever its exit code, so cleanup() can
    // call this after a test that ended the program itself.
    if (process.state() == QProcess::NotRunning) {
        return true;
    }
    process.terminate();
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 10000) {
        QTest::qWait(50);
    }
    if (process.state() != QProcess::NotRunning) {
        // The last resort for a program that ignores the request. Waiting after the kill lets the
        // QProcess be destroyed without a running child, and the false result fails a test that
        // checks it.
        process.kill();
        process.waitForFinished();
        return false;
    }
    // A process killed by the signal itself reports CrashExit, so true here means that the program
    // caught the request and left with code 0.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// Stands in for the desktop's org.freedesktop.ScreenSaver service and records what it
// is asked.
class StandInScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // One request as it came in. For UnInhibit the application and the reason stay empty.
    struct Call
    {
        QString method;
        // The number handed out by Inhibit or handed back by UnInhibit. Equal numbers show that a
        // release belongs to its hold.
        uint cookie = 0;
        QString application;
        QString reason;
    };
    // In order of arrival. cleanup() empties the list between tests, but the cookie counter runs
    // on.
    QList<Call> calls;

public Q_SLOTS:
    // The counter is raised before it is recorded, so the cookie in the list is the one the caller
    // gets: 41 for the first call, 42 for the next.
    uint Inhibit(const QString& application, const QString& reason)
    {
        calls.append({QStringLiteral("Inhibit"), ++lastCookie_, application, reason});
        return lastCookie_;
    }
    // Any cookie is taken, known or not; a wrong one shows up when a test compares the recorded
    // numbers.
    void UnInhibit(uint cookie) { calls.append({QStringLiteral("UnInhibit"), cookie, {}, {}}); }

private:
    // Starts at 40 and is not reset between tests. screenKeptAwakeWhileAPicturePlays() expects 41
    // and 42, so a test that causes a hold must not be placed before it.
    uint lastCookie_ = 40;
};

// Stands in for the desktop portal's Inhibit, where a session offers the portal in
// place of the screen saver service: it records what it is asked and serves each
// request's handle, whose Close lets go.
class StandInPortalRequest : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    using QObject::QObject;
    bool closed = false;

public Q_SLOTS:
    // Only notes the call. The object stays alive and registered, so the test can still read the
    // flag afterwards.
    void Close() { closed = true; }
};

// Where the screen saver service hands out numbers, this one hands out object paths: Inhibit
// exports a new request object for the call, and the caller ends its hold by calling Close on that
// object.
class StandInPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public:
    // The connection is kept because Inhibit has to export its request objects on the same one
    // that carries the portal's name.
    explicit StandInPortal(QDBusConnection bus)
        : bus_(std::move(bus))
    {
    }
    // Grows by one with each Inhibit, so its size counts the calls and also numbers the handles.
    QList<uint> flags;
    QStringList reasons;
    // The newest request, null until the first Inhibit. It is a child of the portal and lives as
    // long as the portal does, so a test should see flags filled before it follows this pointer.
    StandInPortalRequest* request = nullptr;

public Q_SLOTS:
    QDBusObjectPath Inhibit(const QString& /*window*/, uint flag, const QVariantMap& options)
    {
        flags.append(flag);
        reasons.append(options.value(QStringLiteral("reason")).toString());
        // The flag is already appended, so the first call gives a path ending in t1 and the second
        // t2: no two requests share a path.
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t%1").arg(flags.size());
        request = new StandInPortalRequest(this);
        // Exported before the path is returned, so a Close sent as soon as the caller has the
        // handle finds its object.
        bus_.registerObject(path, request, QDBusConnection::ExportAllSlots);
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection bus_;
};

class DesktopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void screenKeptAwakeWhileAPicturePlays();
    void soundOnlyLetsTheScreenRest();
    void portalAskedWhereTheSessionOffersIt();
    void mediaControlsDriveThePlayer();
    void windowClassIsTheDesktopEntrys_data();
    void windowClassIsTheDesktopEntrys();

private:
    // The display's environment with the bus's settings laid over it. The program and the tools
    // that talk to it over D-Bus are started with it, so that they meet on the same private bus.
    QProcessEnvironment environment() const { return bus_->environment(x_->environment()); }
    // Starts the program on the display and the bus; the player window's id.
    QString start(const QString& executable, const QStringList& arguments,
                  QProcessEnvironment env = QProcessEnvironment());
    QString playerctl(const QStringList& arguments) const;
    // "on" once the saver has come up, "off" while it has not. The tool's line end is trimmed so
    // that the word can be compared directly.
    QString saverState() const
    {
        return x_->run(QStringLiteral("xssstate"), {QStringLiteral("-s")}).trimmed();
    }
    void pressSpace(const QString& window) const;
    QStringList calledMethods() const;

    std::unique_ptr<XSession> x_;
    std::unique_ptr<SessionBus> bus_;
    QTemporaryDir clips_;
    QString pictureClip_;
    QString soundClip_;
    // Held by value and registered once in initTestCase(), so it serves the bus for the whole run.
    StandInScreenSaver screenSaver_;
    std::unique_ptr<InstalledCopy> copy_;
    std::unique_ptr<QProcess> flickbin_;
};

// A skip in here skips the whole test class, so a machine without the needed tools reports no
// failures.
void DesktopTest::initTestCase()
{
    x_ = std::make_unique<XSession>();
    if (!x_->isRunning()) {
        QSKIP("Xvfb is not installed");
    }
    bus_ = std::make_unique<SessionBus>();
    if (!bus_->isRunning()) {
        QSKIP("dbus-daemon is not installed");
    }
    for (const char* tool : {"playerctl", "xssstate", "xset"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
        }
    }
    QDBusConnection service = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("stand-in"));
    QVERIFY(service.isConnected());
    // The object goes up before the name is claimed, so whoever sees the name on the bus finds
    // something behind it.
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver_,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    // Clips long enough to outlast each test, so that none ends on its own.
    pictureClip_ = clips_.filePath(QStringLiteral("long-picture.mp4"));
    soundClip_ = clips_.filePath(QStringLiteral("long-sound.wav"));
    QString error;
    // The length of 120 s is checked again in mediaControlsDriveThePlayer(), as is the place 60 s
    // into the clip; a shorter clip would break both. The small size and five frames a second keep
    // the encoding quick.
    QVERIFY2(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=160x120:r=5", "-t", "120", "-c:v", "libx264",
                        "-pix_fmt", "yuv420p", "-preset", "ultrafast", pictureClip_},
                       &error),
             qPrintable(error));
    QVERIFY2(RunFfmpeg({"-f", "lavfi", "-i", "sine=r=8000:d=120", soundClip_}, &error), qPrintable(error));
    // The first number is the idle time before the saver comes up, the second its cycle period.
    // The setting belongs to the server and so holds for the tests that follow.
    x_->run(QStringLiteral("xset"),
            {QStringLiteral("s"), QString::number(kSaverTimeout), QString::number(kSaverTimeout)});
}

// Runs after a failed test too. The program is ended before its folder goes, and the calls are
// cleared last, since an UnInhibit may still arrive while the program shuts down.
void DesktopTest::cleanup()
{
    if (flickbin_) {
        Terminate(*flickbin_);
    }
    flickbin_.reset();
    copy_.reset();
    screenSaver_.calls.clear();
}

// Gives an empty string when the program does not start; callers check for that before using the
// id. An empty environment stands for the usual one from environment().
QString DesktopTest::start(const QString& executable, const QStringList& arguments, QProcessEnvironment env)
{
    // Kept in the member rather than a local, so that cleanup() ends the program even when the
    // test stops at its first check.
    flickbin_ = std::make_unique<QProcess>();
    flickbin_->setProcessEnvironment(env.isEmpty() ? environment() : env);
    flickbin_->start(executable, arguments);
    if (!flickbin_->waitForStarted()) {
        return {};
    }
    return x_->waitForWindow(kPlayerTitle, 20000);
}

// Returns what playerctl writes to standard output, trimmed. Its error messages go elsewhere, so a
// player not yet on the bus reads as an empty string, which the QTRY comparisons simply try again.
QString DesktopTest::playerctl(const QStringList& arguments) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("playerctl"),
                  QStringList{QStringLiteral("-p"), QStringLiteral("flickbin")} + arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Activation and key go in one xdotool run: --sync waits until the window is active, so the key
// cannot land in another one. In the tests it switches between playing and paused.
void DesktopTest::pressSpace(const QString& window) const
{
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                                        QStringLiteral("key"), QStringLiteral("space")});
}

// Joins method and cookie, as in "Inhibit 41", so that one list comparison checks the order of the
// calls, their number and which hold was released.
QStringList DesktopTest::calledMethods() const
{
    QStringList methods;
    for (const StandInScreenSaver::Call& call : screenSaver_.calls) {
        methods.append(call.method + QLatin1Char(' ') + QString::number(call.cookie));
    }
    return methods;
}

void DesktopTest::screenKeptAwakeWhileAPicturePlays()
{
    copy_ = std::make_unique<InstalledCopy>();
    const QString player = start(copy_->executable(), {pictureClip_});
    QVERIFY2(!player.isEmpty(), "no player window");
    // Open and paused, the screen rests as it would without the program.
    QTest::qWait(kPastTimeoutMs);
    // The wait of 3.5 s is longer than the timeout of 2 s, and this also proves that the saver
    // works here at all; without it the "off" checks below would mean little.
    QCOMPARE(saverState(), QStringLiteral("on"));
    QVERIFY(screenSaver_.calls.isEmpty());

    pressSpace(player);
    QTRY_COMPARE_WITH_TIMEOUT(calledMethods(), QStringList{"Inhibit 41"}, 5000);
    QCOMPARE(screenSaver_.calls.constFirst().application, QStringLiteral("Flickbin"));
    QVERIFY(!screenSaver_.calls.constFirst().reason.isEmpty());
    // The key press itself resets the idle time, so "off" counts as a hold only once the timeout
    // has passed since then.
    QTest::qWait(kPastTimeoutMs);
    QCOMPARE(saverState(), QStringLiteral("off"));
    // A second full wait: a hold that pushed the saver back just once would have run out by now.
    QTest::qWait(kPastTimeoutMs);
    QCOMPARE(saverState(), QStringLiteral("off"));

    // Paused: both let go, and the screen rests again after its timeout.
    pressSpace(player);
    QTRY_COMPARE_WITH_TIMEOUT(calledMethods(), (QStringList{"Inhibit 41", "UnInhibit 41"}), 5000);
    QTest::qWait(kPastTimeoutMs);
    QCOMPARE(saverState(), QStringLiteral("on"));

    // Ended by a signal while playing, it lets go on its way out.
    pressSpace(player);
    // The count is enough here to know that playing has begun again; the final comparison looks at
    // the third call itself.
    QTRY_COMPARE_WITH_TIMEOUT(calledMethods().size(), 3, 5000);
    QVERIFY(Terminate(*flickbin_));
    // Still polled though the program has ended, because its last call may be waiting in this
    // thread's event queue.
    QTRY_COMPARE_WITH_TIMEOUT(
        calledMethods(), (QStringList{"Inhibit 41", "UnInhibit 41", "Inhibit 42", "UnInhibit 42"}), 5000);
}

void DesktopTest::soundOnlyLetsTheScreenRest()
{
    copy_ = std::make_unique<InstalledCopy>();
    const QString player = start(copy_->executable(), {soundClip_});
    QVERIFY2(!player.isEmpty(), "no player window");
    // The pause reported here shows that the file is open, so the key that follows has something
    // to play.
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"), 10000);
    pressSpace(player);
    // With sound alone no Inhibit is expected, so the media controls have to tell that playing has
    // begun; otherwise the checks below could pass on a player that never started.
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 5000);
    QTest::qWait(kPastTimeoutMs);
    QCOMPARE(saverState(), QStringLiteral("on"));
    QVERIFY(screenSaver_.calls.isEmpty());
}

void DesktopTest::portalAskedWhereTheSessionOffersIt()
{
    QDBusConnection session = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("stand-in"));
    QVERIFY(session.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver")));
    QDBusConnection portalBus = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("portal"));
    StandInPortal portal(portalBus);
    QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    // A failed check leaves the function at once, and the guard then still gives the screen saver
    // its name back for the next tests. Declared after the portal, it runs before the portal is
    // destroyed.
    const auto restore = qScopeGuard([&] {
        portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        session.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
    });

    copy_ = std::make_unique<InstalledCopy>();
    const QString player = start(copy_->executable(), {pictureClip_});
    QVERIFY2(!player.isEmpty(), "no player window");
    QTest::qWait(1000);
    pressSpace(player);
    // The idle flag only: the session may still be ended or the user switched.
    QTRY_COMPARE_WITH_TIMEOUT(portal.flags, QList<uint>{8}, 5000);
    QVERIFY(!portal.reasons.constFirst().isEmpty());
    // Safe to follow: the flags and the request are set in the same Inhibit call, and the
    // comparison above has seen the flags.
    QVERIFY(!portal.request->closed);
    pressSpace(player);
    // Letting go is a Close on the request's own object, not another call to the portal, so the
    // count of flags must stay at one.
    QTRY_VERIFY_WITH_TIMEOUT(portal.request->closed, 5000);
    QCOMPARE(portal.flags.size(), 1);
    QVERIFY(screenSaver_.calls.isEmpty());
}

void DesktopTest::mediaControlsDriveThePlayer()
{
    copy_ = std::make_unique<InstalledCopy>();
    {
        // Written before the program starts. An entry is the title, the file's path and an empty
        // line, each ended with CR LF.
        QFile book(copy_->filePath(QStringLiteral("movies.txt")));
        QVERIFY(book.open(QIODevice::WriteOnly));
        book.write("Evening Film\r\n" + QFile::encodeName(pictureClip_) + "\r\n\r\n");
    }
    const QString player = start(copy_->executable(), {});
    QVERIFY2(!player.isEmpty(), "no player window");
    // The name appears in the list once the player has registered on the bus; asking for its
    // status sooner would give an empty answer.
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("-l")}), QStringLiteral("flickbin"), 10000);
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"));
    // Changes are signalled: playerctl follows them as a desktop's panel does.
    QProcess follow;
    follow.setProcessEnvironment(environment());
    follow.start(QStringLiteral("playerctl"), {QStringLiteral("-p"), QStringLiteral("flickbin"),
                                               QStringLiteral("--follow"), QStringLiteral("status")});
    QVERIFY(follow.waitForStarted());
    QString followed;
    // Each read returns just the new output, so it is gathered in one string and split afresh at
    // each poll.
    const auto followedLines = [&] {
        followed += QString::fromUtf8(follow.readAllStandardOutput());
        return followed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    // Played from the movie book, the clip bears the book's title.
    x_->click(player, CentreOf({600, 120, 360, 330}));
    const QString book = x_->waitForWindow(kBookTitle);
    QVERIFY(!book.isEmpty());
    // A click inside the book's list, then one on a button. The clip is then open but not playing,
    // which the wait for "Paused" confirms before its metadata is read.
    x_->click(book, QPoint(Twips(240) + 40, Twips(330) + Twips(120) + 8));
    x_->click(book, CentreOf({600, 0, 360, 330}));
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"), 10000);
    QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("title")}),
             QStringLiteral("Evening Film"));
    // The slashes are kept and other special bytes become %XX. The path begins with a slash of its
    // own, so the result starts with three.
    QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
             QStringLiteral("file://") +
                 QString::fromLatin1(QFile::encodeName(pictureClip_).toPercentEncoding("/")));
    // In microseconds: 120 s x 1,000,000.
    QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}),
             QStringLiteral("120000000"));
    QVERIFY(playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:trackid")})
                .contains(QLatin1String("/org/flickbin/")));

    playerctl({QStringLiteral("play")});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(playerctl({QStringLiteral("position")}).toDouble() > 0.5, 5000);
    playerctl({QStringLiteral("pause")});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"), 5000);
    playerctl({QStringLiteral("play-pause")});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 5000);
    // The full sequence, not just the last state: "Stopped" from before the clip, "Paused" when it
    // opened, then one line for each of the three commands above.
    QTRY_COMPARE_WITH_TIMEOUT(followedLines(),
                              (QStringList{"Stopped", "Paused", "Playing", "Paused", "Playing"}), 5000);

    // Seeks land where asked, paused, and the desktop hears where they landed, the
    // keys' seeks too.
    QProcess monitor;
    monitor.setProcessEnvironment(environment());
    // With no bus named, dbus-monitor listens on the session bus of its environment, here the
    // private one.
    monitor.start(
        QStringLiteral("dbus-monitor"),
        {QStringLiteral("type='signal',interface='org.mpris.MediaPlayer2.Player',member='Seeked'")});
    QVERIFY(monitor.waitForStarted());
    // A started process need not be listening yet. Without this pause the first seek's signal
    // could pass before the monitor has subscribed.
    QTest::qWait(500);
    QString monitored;
    // Reads the landing places out of the monitor's text: "int64 60000000" is 60 s in
    // microseconds, and divided by 1e5 it gives 600. The whole text is searched again each time,
    // so a number cut in two by one read is put right by the next.
    const auto seekedTo = [&] {
        monitored += QString::fromUtf8(monitor.readAllStandardOutput());
        QList<qlonglong> landed;
        for (const QRegularExpressionMatch& match :
             QRegularExpression(QStringLiteral("int64 (\\d+)")).globalMatch(monitored)) {
            // To the tenth of a second: what a desktop's position bar shows.
            landed.append(qRound64(match.captured(1).toDouble() / 1e5));
        }
        return landed;
    };
    // Paused first, so that the position stands still and can be compared exactly.
    playerctl({QStringLiteral("pause")});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"), 5000);
    playerctl({QStringLiteral("position"), QStringLiteral("60")});
    QTRY_COMPARE_WITH_TIMEOUT(seekedTo(), QList<qlonglong>{600}, 5000);
    QCOMPARE(playerctl({QStringLiteral("position")}).toDouble(), 60.0);
    // The trailing minus makes it a step back: 60 s less 10 s lands at 50 s, or 500 tenths.
    playerctl({QStringLiteral("position"), QStringLiteral("10-")});
    QTRY_COMPARE_WITH_TIMEOUT(seekedTo(), (QList<qlonglong>{600, 500}), 5000);
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), player,
                                        QStringLiteral("key"), QStringLiteral("Right")});
    // The Right key goes 5 s ahead, from 500 to 550 tenths. The earlier places stay in the list,
    // so a signal sent twice would fail the comparison.
    QTRY_COMPARE_WITH_TIMEOUT(seekedTo(), (QList<qlonglong>{600, 500, 550}), 5000);
    monitor.kill();
    monitor.waitForFinished();
    playerctl({QStringLiteral("volume"), QStringLiteral("0.5")});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("volume")}).toDouble(), 0.5, 5000);

    // What is not a number changes nothing: the speed and the volume stay.
    QDBusConnection desktop = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("desktop"));
    const QString service = QStringLiteral("org.mpris.MediaPlayer2.flickbin");
    const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    // Get wraps its answer in a D-Bus variant, which is unpacked here. A failed call yields an
    // empty value that reads as 0.0, which matches none of the numbers expected below.
    const auto property = [&](const QString& name) {
        QDBusMessage get =
            QDBusMessage::createMethodCall(service, objectPath, properties, QStringLiteral("Get"));
        get << playerInterface << name;
        return qvariant_cast<QDBusVariant>(desktop.call(get).arguments().value(0)).variant();
    };
    for (const char* name : {"Rate", "Volume"}) {
        QDBusMessage set =
            QDBusMessage::createMethodCall(service, objectPath, properties, QStringLiteral("Set"));
        set << playerInterface << QString::fromLatin1(name)
            << QVariant::fromValue(QDBusVariant(std::numeric_limits<double>::quiet_NaN()));
        // The call must still be answered normally, not with an error. A NaN compares false with
        // any bound, so a plain range check may let it through.
        QCOMPARE(desktop.call(set).type(), QDBusMessage::ReplyMessage);
    }
    QCOMPARE(property(QStringLiteral("Rate")).toDouble(), 1.0);
    // The volume set through playerctl above, still in place.
    QCOMPARE(property(QStringLiteral("Volume")).toDouble(), 0.5);
    // The speed keys, a tenth at a time, within the rates the controls offer.
    QCOMPARE(property(QStringLiteral("MinimumRate")).toDouble(), 0.25);
    QCOMPARE(property(QStringLiteral("MaximumRate")).toDouble(), 4.0);
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), player, QStringLiteral("key"),
             QStringLiteral("bracketright"), QStringLiteral("bracketright")});
    // The steps multiply: 1.1 x 1.1 = 1.21, where adding a tenth twice would give 1.2. One step
    // down divides again, 1.21 / 1.1 = 1.1, and BackSpace returns to 1.0.
    QTRY_COMPARE_WITH_TIMEOUT(property(QStringLiteral("Rate")).toDouble(), 1.21, 5000);
    // No window is named here; the key relies on the player still being active from the xdotool
    // run above.
    x_->key(QStringLiteral("bracketleft"));
    QTRY_COMPARE_WITH_TIMEOUT(property(QStringLiteral("Rate")).toDouble(), 1.1, 5000);
    x_->key(QStringLiteral("BackSpace"));
    QTRY_COMPARE_WITH_TIMEOUT(property(QStringLiteral("Rate")).toDouble(), 1.0, 5000);
    playerctl({QStringLiteral("stop")});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"), 5000);
    QCOMPARE(playerctl({QStringLiteral("position")}).toDouble(), 0.0);

    // A file opened another way bears its file name.
    const QString other = ClipPath(QStringLiteral("clip-320x240.mp4"));
    playerctl({QStringLiteral("open"), QStringLiteral("file://") + other});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("metadata"), QStringLiteral("title")}),
                              QStringLiteral("clip-320x240.mp4"), 10000);
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
    // A URI whose name holds a NUL opens nothing, not even the file named by what comes
    // before it.
    const QString before = copy_->filePath(QStringLiteral("x"));
    // A playable clip under the name "x": if the URI were cut at its NUL, this file would open and
    // the title would change.
    QVERIFY(QFile::copy(ClipPath(QStringLiteral("clip-176x144.mkv")), before));
    QDBusMessage open =
        QDBusMessage::createMethodCall(service, objectPath, playerInterface, QStringLiteral("OpenUri"));
    open << QStringLiteral("file://") +
                QString::fromLatin1(QFile::encodeName(before).toPercentEncoding("/")) +
                QStringLiteral("%00y");
    QCOMPARE(desktop.call(open).type(), QDBusMessage::ReplyMessage);
    // Nothing should happen, so there is nothing to poll for; the fixed wait gives a wrongly
    // opened file time to show itself.
    QTest::qWait(1500);
    QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("title")}),
             QStringLiteral("clip-320x240.mp4"));

    // A file that carries a title of its own bears that.
    const QString titled = clips_.filePath(QStringLiteral("titled.mkv"));
    QString error;
    // The streams are copied without encoding them again; what the new file adds is the title.
    QVERIFY2(RunFfmpeg({"-i", other, "-c", "copy", "-metadata", "title=Test Card", titled}, &error),
             qPrintable(error));
    playerctl({QStringLiteral("open"), QStringLiteral("file://") + titled});
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("metadata"), QStringLiteral("title")}),
                              QStringLiteral("Test Card"), 10000);

    // Quit is the exit button's shutdown: the settings are saved and the program ends.
    const QDBusMessage quit = desktop.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.mpris.MediaPlayer2.flickbin"), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit")));
    // The reply has to come before the program goes, so quitting must not cut off its own answer.
    QCOMPARE(quit.type(), QDBusMessage::ReplyMessage);
    QVERIFY(flickbin_->waitForFinished(10000));
    QCOMPARE(flickbin_->exitCode(), 0);
    QVERIFY(QFile::exists(copy_->filePath(QStringLiteral("flickbin.fil"))));
    // With --follow, playerctl does not end by itself, so it is stopped before its QProcess goes
    // out of scope.
    follow.kill();
    follow.waitForFinished();
}

// A row holds the extra arguments for the install step and where the program then lies under the
// prefix.
void DesktopTest::windowClassIsTheDesktopEntrys_data()
{
    QTest::addColumn<QStringList>("install");
    QTest::addColumn<QString>("executable");
    QTest::newRow("portable folder") << QStringList{} << QStringLiteral("flickbin");
    QTest::newRow("system-wide") << QStringList{QStringLiteral("--component"), QStringLiteral("system")}
                                 << QStringLiteral("bin/flickbin");
}

void DesktopTest::windowClassIsTheDesktopEntrys()
{
    QFETCH(QStringList, install);
    QFETCH(QString, executable);
    QTemporaryDir prefix;
    QProcess cmake;
    // Installs from the build folder into a temporary prefix, so the entry and the program
    // compared below come from the same install.
    cmake.start(QStringLiteral(FLICKBIN_CMAKE_COMMAND),
                QStringList{QStringLiteral("--install"), QStringLiteral(FLICKBIN_BUILD_DIR),
                            QStringLiteral("--prefix"), prefix.path()} +
                    install);
    QVERIFY(cmake.waitForFinished(60000));
    QVERIFY2(cmake.exitCode() == 0, cmake.readAllStandardError().constData());

    QFile entry(prefix.filePath(QStringLiteral("share/applications/org.flickbin.Flickbin.desktop")));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    // With (?m) the anchors match at line ends, so the key is found on any line of the entry and
    // the rest of that line is captured.
    const QString wanted = QRegularExpression(QStringLiteral("(?m)^StartupWMClass=(.+)$"))
                               .match(QString::fromUtf8(entry.readAll()))
                               .captured(1);
    // A missing key gives an empty string, and so does an xprop answer that does not match;
    // without this check the two would compare equal.
    QVERIFY(!wanted.isEmpty());

    // An installed copy keeps its files in the user's folders: fresh ones here.
    QTemporaryDir home;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    const QString player = start(prefix.filePath(executable), {}, env);
    QVERIFY2(!player.isEmpty(), "no player window");
    // WM_CLASS(STRING) = "instance", "class"
    const QString wmClass =
        x_->run(QStringLiteral("xprop"), {QStringLiteral("-id"), player, QStringLiteral("WM_CLASS")});
    // The pattern skips the first quoted string, the instance, and captures the second, the class,
    // which is compared with the entry's StartupWMClass.
    const QString shown =
        QRegularExpression(QStringLiteral("\"[^\"]*\", \"([^\"]*)\"")).match(wmClass).captured(1);
    QCOMPARE(shown, wanted);
    // The window's icon follows its first paint.
    QTRY_VERIFY_WITH_TIMEOUT(
        x_->run(QStringLiteral("xprop"), {QStringLiteral("-id"), player, QStringLiteral("_NET_WM_ICON")})
            .contains(QLatin1String("Icon (64 x 64)")),
        10000);
}

QTEST_GUILESS_MAIN(DesktopTest)
#include "test_e2e_desktop.moc"
