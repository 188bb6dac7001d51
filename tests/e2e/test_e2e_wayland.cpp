// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program on a Wayland compositor that offers no screen saver service (sway,
// headless): the window's surface holds the compositor's idle inhibitor while a picture
// plays, and lets go when it pauses, ends or closes, as sway itself reports it.
// sway refuses to run as root, so under root the compositor, the program and the tools
// that talk to them run as the unprivileged user "nobody".

#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <unistd.h>

using namespace testing;

namespace {

const QString kAppId = QStringLiteral(FLICKBIN_APP_ID);
constexpr uint kNobody = 65534;
// Generous: a busy machine starts sway and the program slowly.
constexpr int kStartMs = 30000;
constexpr int kChangeMs = 10000;

bool Root()
{
    return geteuid() == 0;
}

// Where Qt would find its Wayland platform plugin, as the program looks for it.
bool WaylandPluginInstalled()
{
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    for (const QString& folder : folders) {
        if (QFile::exists(folder + QStringLiteral("/platforms/libqwayland-generic.so"))) {
            return true;
        }
    }
    return false;
}

// The node of the tree sway reports whose app_id is this one.
std::optional<QJsonObject> FindView(const QJsonObject& node, const QString& appId)
{
    if (node.value(QStringLiteral("app_id")).toString() == appId) {
        return node;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) {
            if (auto found = FindView(child.toObject(), appId)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

} // namespace

class WaylandTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void idleInhibitedWhilePlaying();
    void clipEndLetsGo();

private:
    // A process set to run as the compositor's user, in its session.
    std::unique_ptr<QProcess> prepare(const QString& program, const QStringList& arguments) const;
    // Runs a tool (swaymsg, wtype) to its end; returns its output.
    QByteArray run(const QString& program, const QStringList& arguments) const;
    // The program's window's inhibit_idle as sway reports it; empty with no such window.
    std::optional<bool> inhibitIdle() const;
    void pressSpace() const;
    // Starts the program on this clip and waits for its window; false if none came.
    bool startPlayer(const QString& clip);
    bool giveToUser(const QString& path) const;

    QTemporaryDir home_;
    QString runtimeDir_;
    QString longClip_;
    QString shortClip_;
    QProcessEnvironment environment_;
    std::unique_ptr<QProcess> sway_;
    std::unique_ptr<InstalledCopy> copy_;
    std::unique_ptr<QProcess> flickbin_;
};

std::unique_ptr<QProcess> WaylandTest::prepare(const QString& program, const QStringList& arguments) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment_);
    process->setWorkingDirectory(home_.path());
    if (Root()) {
        process->setProgram(QStringLiteral("setpriv"));
        process->setArguments(QStringList{QStringLiteral("--reuid=%1").arg(kNobody),
                                          QStringLiteral("--regid=%1").arg(kNobody),
                                          QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
                              arguments);
    } else {
        process->setProgram(program);
        process->setArguments(arguments);
    }
    return process;
}

QByteArray WaylandTest::run(const QString& program, const QStringList& arguments) const
{
    std::unique_ptr<QProcess> process = prepare(program, arguments);
    process->start();
    if (!process->waitForFinished(kChangeMs)) {
        EndProcess(*process);
    }
    return process->readAllStandardOutput();
}

bool WaylandTest::giveToUser(const QString& path) const
{
    if (!Root()) {
        return true;
    }
    return QProcess::execute(QStringLiteral("chown"),
                             {QStringLiteral("-R"), QStringLiteral("%1:%1").arg(kNobody), path}) == 0;
}

void WaylandTest::initTestCase()
{
    QStringList tools{QStringLiteral("sway"), QStringLiteral("swaymsg"), QStringLiteral("wtype")};
    if (Root()) {
        tools.append(QStringLiteral("setpriv"));
    }
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
        }
    }
    if (!WaylandPluginInstalled()) {
        QSKIP("Qt's Wayland platform plugin is not installed (qt6-wayland)");
    }
    QVERIFY(home_.isValid());
    // The clips: one that outlasts the test, one that ends within it.
    longClip_ = home_.filePath(QStringLiteral("long.mp4"));
    shortClip_ = home_.filePath(QStringLiteral("short.mp4"));
    QString error;
    for (const auto& [clip, seconds] : {std::pair{longClip_, "120"}, std::pair{shortClip_, "3"}}) {
        QVERIFY2(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=160x120:r=5", "-t", seconds, "-c:v", "libx264",
                            "-pix_fmt", "yuv420p", "-preset", "ultrafast", clip},
                           &error),
                 qPrintable(error));
    }
    runtimeDir_ = home_.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtimeDir_));
    QVERIFY(QFile::setPermissions(runtimeDir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString config = home_.filePath(QStringLiteral("sway.conf"));
    {
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("output HEADLESS-1 resolution 1024x768\nxwayland disable\n");
    }
    QVERIFY(QFile::setPermissions(home_.path(), QFile::permissions(home_.path()) | QFile::ExeOther));
    QVERIFY(giveToUser(home_.path()));

    // Only what the compositor and the program need: no X display, no session bus, so
    // the inhibitor is the only way the screen is held here.
    const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"PATH", "LD_LIBRARY_PATH", "QT_PLUGIN_PATH", "LANG", "ASAN_OPTIONS",
                             "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (outer.contains(QLatin1String(name))) {
            environment_.insert(QLatin1String(name), outer.value(QLatin1String(name)));
        }
    }
    // Under the leak checker: what Qt's Wayland plugins and Mesa's EGL leave at the end
    // is theirs, and their frames are only seen by the slow unwinder. The suppressions
    // go where the other user can read them, with the run's own first.
    if (environment_.contains(QStringLiteral("ASAN_OPTIONS"))) {
        static const QRegularExpression named(QStringLiteral("(^|:)suppressions=([^:]+)"));
        QString leakOptions = environment_.value(QStringLiteral("LSAN_OPTIONS"));
        QByteArray lines;
        if (const QRegularExpressionMatch match = named.match(leakOptions); match.hasMatch()) {
            QFile given(match.captured(2));
            QVERIFY(given.open(QIODevice::ReadOnly));
            lines = given.readAll() + '\n';
            leakOptions.remove(match.capturedStart(), match.capturedLength());
        }
        lines += "leak:libQt6WaylandClient.so\nleak:libxdg-shell.so\nleak:libEGL_mesa.so\n";
        const QString suppressions = home_.filePath(QStringLiteral("lsan.supp"));
        QFile file(suppressions);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines);
        file.close();
        QVERIFY(QFile::setPermissions(suppressions, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        environment_.insert(QStringLiteral("LSAN_OPTIONS"),
                            QStringLiteral("suppressions=%1:%2").arg(suppressions, leakOptions));
        environment_.insert(QStringLiteral("ASAN_OPTIONS"),
                            environment_.value(QStringLiteral("ASAN_OPTIONS")) +
                                QStringLiteral(":fast_unwind_on_malloc=0"));
    }
    environment_.insert(QStringLiteral("HOME"), home_.path());
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_);
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    environment_.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment_.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment_.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));

    sway_ = prepare(QStringLiteral("sway"), {QStringLiteral("-c"), config});
    sway_->setProcessChannelMode(QProcess::MergedChannels);
    sway_->start();
    QVERIFY(sway_->waitForStarted());
    // sway names its sockets in the runtime folder once it is ready for clients.
    QElapsedTimer clock;
    clock.start();
    QString swaySocket;
    while (swaySocket.isEmpty() && sway_->state() == QProcess::Running && clock.elapsed() < kStartMs) {
        QTest::qWait(100);
        const QStringList sockets =
            QDir(runtimeDir_).entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System | QDir::Files);
        if (!sockets.isEmpty() && QFile::exists(runtimeDir_ + QStringLiteral("/wayland-1"))) {
            swaySocket = runtimeDir_ + QLatin1Char('/') + sockets.constFirst();
        }
    }
    if (swaySocket.isEmpty()) {
        const QByteArray log = sway_->readAll().right(2000);
        EndProcess(*sway_, 2000);
        QSKIP(qPrintable(QStringLiteral("sway could not start here: %1").arg(QString::fromLocal8Bit(log))));
    }
    environment_.insert(QStringLiteral("SWAYSOCK"), swaySocket);
    environment_.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-1"));
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    QVERIFY2(run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_version")})
                 .contains("sway"),
             "swaymsg gets no answer");
}

void WaylandTest::cleanup()
{
    if (flickbin_) {
        EndProcess(*flickbin_, 10000);
    }
    flickbin_.reset();
    copy_.reset();
}

void WaylandTest::cleanupTestCase()
{
    if (sway_) {
        EndProcess(*sway_, 5000);
    }
}

std::optional<bool> WaylandTest::inhibitIdle() const
{
    const QByteArray tree = run(QStringLiteral("swaymsg"),
                                {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
    const std::optional<QJsonObject> view = FindView(QJsonDocument::fromJson(tree).object(), kAppId);
    if (!view) {
        return std::nullopt;
    }
    return view->value(QStringLiteral("inhibit_idle")).toBool();
}

void WaylandTest::pressSpace() const
{
    // A lead before the key: the first key that follows a new keymap is lost otherwise.
    run(QStringLiteral("wtype"),
        {QStringLiteral("-s"), QStringLiteral("500"), QStringLiteral("-k"), QStringLiteral("space")});
}

bool WaylandTest::startPlayer(const QString& clip)
{
    copy_ = std::make_unique<InstalledCopy>();
    if (!giveToUser(copy_->folder())) {
        return false;
    }
    flickbin_ = prepare(copy_->executable(), {clip});
    flickbin_->start();
    if (!flickbin_->waitForStarted()) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStartMs && flickbin_->state() == QProcess::Running) {
        if (inhibitIdle().has_value()) {
            return true;
        }
        QTest::qWait(200);
    }
    return false;
}

void WaylandTest::idleInhibitedWhilePlaying()
{
    QVERIFY2(startPlayer(longClip_), "no player window");
    // Open and paused, the compositor may let the screen rest.
    QTest::qWait(1500);
    QCOMPARE(inhibitIdle(), std::optional<bool>(false));

    pressSpace();
    QTRY_COMPARE_WITH_TIMEOUT(inhibitIdle(), std::optional<bool>(true), kChangeMs);
    pressSpace();
    QTRY_COMPARE_WITH_TIMEOUT(inhibitIdle(), std::optional<bool>(false), kChangeMs);
    // Held again on the same surface after a pause.
    pressSpace();
    QTRY_COMPARE_WITH_TIMEOUT(inhibitIdle(), std::optional<bool>(true), kChangeMs);

    // Ended while playing, it closes cleanly, and its window goes.
    flickbin_->terminate();
    QVERIFY(flickbin_->waitForFinished(kChangeMs));
    QVERIFY2(flickbin_->exitStatus() == QProcess::NormalExit && flickbin_->exitCode() == 0,
             flickbin_->readAllStandardError().right(3000).constData());
    QTRY_COMPARE_WITH_TIMEOUT(inhibitIdle(), std::optional<bool>(), kChangeMs);
}

void WaylandTest::clipEndLetsGo()
{
    QVERIFY2(startPlayer(shortClip_), "no player window");
    pressSpace();
    QTRY_COMPARE_WITH_TIMEOUT(inhibitIdle(), std::optional<bool>(true), kChangeMs);
    // Three seconds long: the end comes and the inhibitor goes, the window staying.
    QTRY_COMPARE_WITH_TIMEOUT(inhibitIdle(), std::optional<bool>(false), kChangeMs + 3000);
}

QTEST_GUILESS_MAIN(WaylandTest)
#include "test_e2e_wayland.moc"
