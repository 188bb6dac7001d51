// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The single-instance rule under a race and after a crash: ten copies of the real
// program started at the same moment leave exactly one running, the others each
// say so in their message box and end when it is closed; a copy started after the
// running one was killed (its lock left behind) runs. One program folder has one
// writer, however the second copy reaches it and whatever its environment, and
// another user's planted lock folder does not let a second copy in. A second start
// given a file is told the truth: it is heard while idle callers crowd the running
// copy's socket, and while that copy closes it waits and then starts by itself.
// Driven on a private X server.

#include "base/handover.h"
#include "base/instancelock.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace testing;

namespace {

// Starts real copies of the program as child processes and judges them from outside: by the
// windows xdotool finds, whether they still run, how they exit, and the bytes of the settings
// file. initTestCase must come first, since it makes the X server and the runtime folder that both
// tests share. One test lets ten copies race, kills the winner and starts another; the other
// starts a first copy, waits for its window and then starts a second one in the way its table row
// names. A refused copy stays alive until its message box is closed, so the tests press Return in
// it before they expect an exit.
constexpr int kCopies = 10;
constexpr uid_t kOtherUser = 65534; // nobody
// The most a wait may take; the waits go on as soon as their condition holds.
constexpr int kWaitMs = 60000;

// The searches put ^ and $ around it, so a longer title that only begins with this word, such as
// the movie book's, does not count as a refusal.
const QString kMessageCaption = QStringLiteral("Flickbin");
// Compared byte for byte to show that no copy has saved. A save adds at least an empty line after
// these two.
const QByteArray kSettings = ".main\r\nkept\r\n";

// A file that cannot be opened reads as empty, which fails the comparisons with kSettings too.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A caller that connects to the socket and says nothing; -1 when it cannot.
int ConnectSilently(const QString& socket)
{
    const QByteArray path = QFile::encodeName(socket);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void tenAtOnceLeaveOneAndAStaleLockIsTakenOver();
    void oneFolderOneWriter_data();
    void oneFolderOneWriter();
    void secondStartHeardAmongIdleCallers();
    void secondStartWhileTheFirstCloses();

private:
    QStringList visibleWindows(const QStringList& how) const;
    QStringList windowsOf(const QProcess& process) const;
    std::unique_ptr<QProcess> start(const QString& executable, const QStringList& arguments = {}) const;
    std::unique_ptr<QProcess> start(const InstalledCopy& copy) const { return start(copy.executable()); }
    // The running copy's hand-over socket, for copies started by start().
    QString socketOf(const QString& folder) const;

    // Both are null until initTestCase has run, and live until the test object goes.
    std::unique_ptr<XSession> x_;
    std::unique_ptr<QTemporaryDir> runtime_;
};

void SingleInstanceTest::initTestCase()
{
    x_ = std::make_unique<XSession>();
    // A skip in initTestCase skips the tests that follow too, so they may use x_ without looking
    // again.
    if (!x_->isRunning()) {
        QSKIP("Xvfb is not installed");
    }
    // A runtime folder of the test's own, where the copies keep their lock.
    runtime_ = std::make_unique<QTemporaryDir>();
    QVERIFY(runtime_->isValid());
    // The XDG rules want a runtime folder that its owner alone can enter.
    QFile::setPermissions(runtime_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList SingleInstanceTest::visibleWindows(const QStringList& how) const
{
    const QString out = x_->run(QStringLiteral("xdotool"),
                                QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} + how)
                            .trimmed();
    // xdotool prints one window number to a line. Splitting empty text would give a list of one
    // empty string, which would count as a window.
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

QStringList SingleInstanceTest::windowsOf(const QProcess& process) const
{
    // The process's own windows, not the X windows of controls inside them (the
    // picture's and those beside it): those the window manager manages have WM_STATE.
    QStringList windows;
    for (const QString& window :
         visibleWindows({QStringLiteral("--pid"), QString::number(process.processId())})) {
        const QString state =
            x_->run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_STATE")});
        if (state.contains(QLatin1String("window state"))) {
            windows.append(window);
        }
    }
    return windows;
}

std::unique_ptr<QProcess> SingleInstanceTest::start(const QString& executable,
                                                    const QStringList& arguments) const
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = x_->environment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_->path());
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(executable, arguments);
    return process;
}

QString SingleInstanceTest::socketOf(const QString& folder) const
{
    return QDir(runtime_->path())
        .filePath(InstanceLockName(folder).replace(QLatin1String(".lock"), QLatin1String(".socket")));
}

void SingleInstanceTest::tenAtOnceLeaveOneAndAStaleLockIsTakenOver()
{
    InstalledCopy copy;
    const QString settingsPath = copy.filePath(QStringLiteral("flickbin.fil"));
    {
        QFile settings(settingsPath);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(kSettings);
    }

    std::vector<std::unique_ptr<QProcess>> copies;
    copies.reserve(kCopies);
    for (int i = 0; i < kCopies; ++i) {
        copies.push_back(start(copy));
    }
    for (const auto& process : copies) {
        QVERIFY2(process->waitForStarted(kWaitMs), qPrintable(process->errorString()));
    }

    // Every copy but one shows the message and waits for it to be closed.
    QStringList messages;
    QElapsedTimer clock;
    clock.start();
    const QStringList byCaption{QStringLiteral("--name"),
                                QLatin1Char('^') + kMessageCaption + QLatin1Char('$')};
    while (clock.elapsed() < kWaitMs) {
        messages = visibleWindows(byCaption);
        if (messages.size() >= kCopies - 1) {
            break;
        }
        QThread::msleep(200);
    }
    QCOMPARE(messages.size(), kCopies - 1);
    // Give a tenth message, if there were one, time to appear.
    QTest::qWait(1000);
    QCOMPARE(visibleWindows(byCaption).size(), kCopies - 1);
    x_->screenshot(QDir(ArtifactsFolder()).filePath(QStringLiteral("ten-copies.png")));

    int running = 0;
    for (const auto& process : copies) {
        running += process->state() == QProcess::Running ? 1 : 0;
    }
    QCOMPARE(running, kCopies);

    for (const QString& message : std::as_const(messages)) {
        x_->run(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), message});
        x_->run(QStringLiteral("xdotool"),
                {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
    }

    // Those that were refused end, at once and cleanly; one goes on.
    QProcess* survivor = nullptr;
    clock.restart();
    for (const auto& process : copies) {
        process->waitForFinished(static_cast<int>(qMax<qint64>(1, 15000 - clock.elapsed())));
    }
    for (const auto& process : copies) {
        if (process->state() == QProcess::NotRunning) {
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
        } else {
            QVERIFY2(survivor == nullptr, "more than one copy is still running");
            survivor = process.get();
        }
    }
    QVERIFY2(survivor != nullptr, "no copy is running");
    QVERIFY(visibleWindows(byCaption).isEmpty());
    QVERIFY2(!visibleWindows({QStringLiteral("--pid"), QString::number(survivor->processId())}).isEmpty(),
             "the running copy shows no window");
    QCOMPARE(ReadAll(settingsPath), kSettings);

    // The running copy dies without cleaning up: its lock stays behind.
    ::kill(static_cast<pid_t>(survivor->processId()), SIGKILL);
    QVERIFY(survivor->waitForFinished(kWaitMs));
    QVERIFY(QFile::exists(QDir(InstanceLockFolder()).filePath(InstanceLockName(copy.folder()))));

    const std::unique_ptr<QProcess> next = start(copy);
    QVERIFY(next->waitForStarted(kWaitMs));
    QStringList windows;
    clock.restart();
    while (windows.isEmpty() && clock.elapsed() < kWaitMs && next->state() == QProcess::Running) {
        windows = visibleWindows({QStringLiteral("--pid"), QString::number(next->processId())});
        QThread::msleep(200);
    }
    QVERIFY2(!windows.isEmpty(), "the copy started after the crash shows no window");
    QTest::qWait(500);
    QVERIFY2(visibleWindows(byCaption).isEmpty(), "the copy started after the crash was refused");
    QCOMPARE(next->state(), QProcess::Running);

    // It is the one copy now: closing its window ends it, and it saves.
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), windows.constLast()});
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
    if (!next->waitForFinished(15000)) {
        next->kill();
        next->waitForFinished();
        QFAIL("the copy did not end when its window was closed");
    }
    QCOMPARE(next->exitCode(), 0);
    QVERIFY(ReadAll(settingsPath).startsWith(".main\r\nkept\r\n\r\n"));
}

void SingleInstanceTest::oneFolderOneWriter_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the same executable") << "same" << true;
    QTest::newRow("a renamed copy of the executable") << "renamed" << true;
    QTest::newRow("another runtime folder") << "runtime" << true;
    QTest::newRow("no runtime folder") << "no runtime" << true;
    QTest::newRow("no runtime folder, other temp and cache folders") << "elsewhere" << true;
    QTest::newRow("other runtime, temp and cache folders") << "elsewhere runtime" << true;
    QTest::newRow("through a link to the folder") << "link" << true;
    QTest::newRow("a read-only folder") << "read-only" << true;
    QTest::newRow("a lock folder planted by another user") << "planted" << true;
    QTest::newRow("another folder") << "other" << false;
}

void SingleInstanceTest::oneFolderOneWriter()
{
    QFETCH(QString, second);
    QFETCH(bool, refused);

    InstalledCopy copy;
    QString folder = copy.folder();
    // A read-only program folder: a small file system of its own, mounted read-only.
    QTemporaryDir mountPoint;
    bool mounted = false;
    const auto unmount = qScopeGuard([&] {
        if (mounted) {
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint.path()});
        }
    });
    if (second == QLatin1String("read-only")) {
        mounted = ::geteuid() == 0 && QProcess::execute(QStringLiteral("mount"),
                                                        {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                         QStringLiteral("-o"), QStringLiteral("size=64m"),
                                                         QStringLiteral("tmpfs"), mountPoint.path()}) == 0;
        if (!mounted) {
            QSKIP("a read-only folder needs a file system of its own, which only root can mount");
        }
        folder = mountPoint.path();
        for (const QString& name : QDir(copy.folder()).entryList(QDir::Files)) {
            QVERIFY(QFile::copy(copy.filePath(name), QDir(folder).filePath(name)));
        }
    }
    QFile settings(QDir(folder).filePath(QStringLiteral("flickbin.fil")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(kSettings);
    settings.close();
    if (mounted) {
        QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                                   {QStringLiteral("-o"), QStringLiteral("remount,ro"), folder}),
                 0);
    }
    const QString executable = QDir(folder).filePath(QStringLiteral("flickbin"));

    InstalledCopy other;
    QTemporaryDir links;
    QTemporaryDir otherRuntime;
    QTemporaryDir elsewhere;
    QString secondExecutable = executable;
    QProcessEnvironment secondEnvironment = x_->environment();
    secondEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_->path());
    if (second == QLatin1String("renamed")) {
        secondExecutable = QDir(folder).filePath(QStringLiteral("flickbin-renamed"));
        QVERIFY(QFile::copy(executable, secondExecutable));
    } else if (second == QLatin1String("runtime")) {
        QFile::setPermissions(otherRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        secondEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
    } else if (second == QLatin1String("no runtime")) {
        secondEnvironment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    } else if (second.startsWith(QLatin1String("elsewhere"))) {
        // No place of the first start's locks is one the second's environment leads
        // to: only the lock beside the files is met by both.
        QFile::setPermissions(otherRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (second == QLatin1String("elsewhere runtime")) {
            secondEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
        } else {
            secondEnvironment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        }
        secondEnvironment.insert(QStringLiteral("TMPDIR"), elsewhere.filePath(QStringLiteral("tmp")));
        secondEnvironment.insert(QStringLiteral("HOME"), elsewhere.filePath(QStringLiteral("home")));
        secondEnvironment.insert(QStringLiteral("XDG_CACHE_HOME"),
                                 elsewhere.filePath(QStringLiteral("cache")));
        QVERIFY(QDir().mkpath(elsewhere.filePath(QStringLiteral("tmp"))));
        QVERIFY(QDir().mkpath(elsewhere.filePath(QStringLiteral("home"))));
    } else if (second == QLatin1String("link")) {
        const QString link = links.filePath(QStringLiteral("program"));
        QVERIFY(QFile::link(folder, link));
        secondExecutable = QDir(link).filePath(QStringLiteral("flickbin"));
    } else if (second == QLatin1String("other")) {
        secondExecutable = other.executable();
    }
    // With no runtime folder, another user has made the program's folder in the temp
    // folder first, open to all, and planted the lock's and the socket's names as
    // links: both starts must pass it over.
    QTemporaryDir attack;
    const QString planted =
        QDir(attack.path())
            .filePath(QStringLiteral("tmp/flickbin-%1").arg(static_cast<qulonglong>(::getuid())));
    const QString lockName = InstanceLockName(folder);
    const QString socketName = QString(lockName).replace(QLatin1String(".lock"), QLatin1String(".socket"));
    const QString victim = attack.filePath(QStringLiteral("victim"));
    if (second == QLatin1String("planted")) {
        if (::geteuid() != 0) {
            QSKIP("making a folder of another user's needs root");
        }
        const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QVERIFY(QDir().mkpath(planted));
        QVERIFY(QDir().mkpath(attack.filePath(QStringLiteral("home"))));
        for (const QString& path : {attack.filePath(QStringLiteral("tmp")), planted}) {
            QVERIFY(QFile::setPermissions(path, everyone));
        }
        for (const QString& name : {lockName, socketName}) {
            QVERIFY(QFile::link(victim, QDir(planted).filePath(name)));
        }
        for (const QString& name : {lockName, socketName, QString()}) {
            QCOMPARE(
                ::lchown(QFile::encodeName(QDir(planted).filePath(name)).constData(), kOtherUser, kOtherUser),
                0);
        }
        secondEnvironment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        secondEnvironment.insert(QStringLiteral("TMPDIR"), attack.filePath(QStringLiteral("tmp")));
        secondEnvironment.insert(QStringLiteral("HOME"), attack.filePath(QStringLiteral("home")));
    }

    const auto launch = [this](const QString& program, const QProcessEnvironment& environment) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(program, {});
        return process;
    };
    const QStringList byCaption{QStringLiteral("--name"),
                                QLatin1Char('^') + kMessageCaption + QLatin1Char('$')};
    QProcessEnvironment firstEnvironment = x_->environment();
    firstEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_->path());
    if (second == QLatin1String("planted")) {
        firstEnvironment = secondEnvironment;
    }
    // A read-only program folder keeps its files in the user's folders: fresh ones
    // here, the same for both starts.
    QTemporaryDir userHome;
    const QString userSettings = userHome.filePath(QStringLiteral("config/flickbin"));
    for (QProcessEnvironment* environment : {&firstEnvironment, &secondEnvironment}) {
        environment->insert(QStringLiteral("XDG_CONFIG_HOME"), userHome.filePath(QStringLiteral("config")));
        environment->insert(QStringLiteral("XDG_DATA_HOME"), userHome.filePath(QStringLiteral("data")));
    }
    const std::unique_ptr<QProcess> first = launch(executable, firstEnvironment);
    const auto stop = qScopeGuard([&] {
        // Killed, so that a read-only folder's failing save asks nothing; the locks
        // they leave are removed.
        first->kill();
        first->waitForFinished();
        for (const QString& lockOf : {folder, other.folder(), userSettings}) {
            QFile::remove(QDir(InstanceLockFolder()).filePath(InstanceLockName(lockOf)));
            QFile::remove(HandOverSocketName(lockOf));
        }
    });
    QVERIFY(first->waitForStarted(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(!windowsOf(*first).isEmpty(), kWaitMs);
    if (!mounted) {
        // The lock beside the files is there while the copy runs.
        QVERIFY(QFileInfo(FilesLockPath(folder)).isFile());
    }

    const std::unique_ptr<QProcess> next = launch(secondExecutable, secondEnvironment);
    const auto stopNext = qScopeGuard([&] {
        next->kill();
        next->waitForFinished();
    });
    QVERIFY(next->waitForStarted(kWaitMs));
    if (refused) {
        // The second copy's own message: the first may show one of its own (a
        // read-only folder's files copied to the user's folders).
        const QStringList ofNext = QStringList{QStringLiteral("--all"), QStringLiteral("--pid"),
                                               QString::number(next->processId())} +
                                   byCaption;
        QStringList messages;
        QTRY_VERIFY_WITH_TIMEOUT(!(messages = visibleWindows(ofNext)).isEmpty(), kWaitMs);
        QCOMPARE(messages.size(), 1);
        x_->run(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), messages.constFirst()});
        x_->run(QStringLiteral("xdotool"),
                {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
        QVERIFY(next->waitForFinished(kWaitMs));
        QCOMPARE(next->exitStatus(), QProcess::NormalExit);
        QCOMPARE(next->exitCode(), 0);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!windowsOf(*next).isEmpty(), kWaitMs);
        QTest::qWait(500);
        QVERIFY(visibleWindows(byCaption).isEmpty());
        QCOMPARE(next->state(), QProcess::Running);
    }
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(ReadAll(QDir(folder).filePath(QStringLiteral("flickbin.fil"))), kSettings);
    if (second == QLatin1String("planted")) {
        // The planted folder is as it was left, and nothing was written through it.
        const QFileInfo place(planted);
        QCOMPARE(place.ownerId(), kOtherUser);
        QCOMPARE(
            QDir(planted).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({lockName, socketName}));
        QVERIFY(!QFileInfo::exists(victim));
    }
}

// A hundred callers hold the running copy's socket and say nothing: a second start
// given a file is still heard within its own patience, ends, and the file opens.
void SingleInstanceTest::secondStartHeardAmongIdleCallers()
{
    InstalledCopy copy;
    if (!QFileInfo::exists(copy.filePath(QStringLiteral("libflickbin-mpv.so")))) {
        QSKIP("the video engine is not built");
    }
    const std::unique_ptr<QProcess> first = start(copy);
    const auto stop = qScopeGuard([&] { EndProcess(*first, 10000); });
    QVERIFY(first->waitForStarted(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(!windowsOf(*first).isEmpty(), kWaitMs);
    const QString player = windowsOf(*first).constLast();
    const QRect idleWindow = x_->windowGeometry(player);

    std::vector<int> idle;
    const auto leave = qScopeGuard([&idle] {
        for (const int fd : idle) {
            ::close(fd);
        }
    });
    const QString socket = socketOf(copy.folder());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), kWaitMs);
    for (int i = 0; i < 100; ++i) {
        idle.push_back(ConnectSilently(socket));
        QVERIFY(idle.back() >= 0);
    }
    const std::unique_ptr<QProcess> second =
        start(copy.executable(), {ClipPath(QStringLiteral("clip-176x144.mkv"))});
    const auto stopSecond = qScopeGuard([&] { EndProcess(*second); });
    // Ended without a word: a refused start would wait on its message box.
    QVERIFY(second->waitForFinished(kWaitMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    // The player window grows to hold the clip.
    QTRY_VERIFY_WITH_TIMEOUT(x_->windowGeometry(player).height() > idleWindow.height(), kWaitMs);
    QVERIFY(visibleWindows({QStringLiteral("--name"), QLatin1Char('^') + kMessageCaption + QLatin1Char('$')})
                .isEmpty());
    QCOMPARE(first->state(), QProcess::Running);
}

// The first copy's close waits on the user (its settings cannot be saved, and it asks
// whether to try again): a second start given a file then is told that the first is
// closing, waits for it to end, and starts by itself with the file.
void SingleInstanceTest::secondStartWhileTheFirstCloses()
{
    InstalledCopy copy;
    if (!QFileInfo::exists(copy.filePath(QStringLiteral("libflickbin-mpv.so")))) {
        QSKIP("the video engine is not built");
    }
    // The settings file is a link to a file in a folder whose saves fail on demand:
    // the program folder itself stays writable, so that the second start chooses it
    // too. The folder is a small file system of its own for root, whom permissions do
    // not stop; for anyone else its write permission does.
    QTemporaryDir target;
    bool mounted = false;
    const auto unmount = qScopeGuard([&] {
        if (mounted) {
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), target.path()});
        }
    });
    if (::geteuid() == 0) {
        mounted = QProcess::execute(QStringLiteral("mount"),
                                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                     QStringLiteral("size=1m"), QStringLiteral("tmpfs"), target.path()}) == 0;
        if (!mounted) {
            QSKIP("failing saves for root need a file system of their own, which cannot be mounted here");
        }
    }
    const auto setWritable = [&](bool writable) {
        if (mounted) {
            return QProcess::execute(QStringLiteral("mount"),
                                     {QStringLiteral("-o"),
                                      writable ? QStringLiteral("remount,rw") : QStringLiteral("remount,ro"),
                                      target.path()}) == 0;
        }
        return QFile::setPermissions(target.path(),
                                     QFile::ReadOwner | QFile::ExeOwner |
                                         (writable ? QFile::WriteOwner : QFile::Permissions()));
    };
    const auto writableAgain = qScopeGuard([&] { setWritable(true); });
    const QString settingsFile = target.filePath(QStringLiteral("flickbin.fil"));
    QFile settings(settingsFile);
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(kSettings);
    settings.close();
    QVERIFY(QFile::link(settingsFile, copy.filePath(QStringLiteral("flickbin.fil"))));
    const QString executable = copy.executable();

    const std::unique_ptr<QProcess> first = start(executable);
    const auto stop = qScopeGuard([&] { EndProcess(*first); });
    QVERIFY(first->waitForStarted(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(!windowsOf(*first).isEmpty(), kWaitMs);
    const QString player = windowsOf(*first).constLast();
    const int idleHeight = x_->windowGeometry(player).height();

    QVERIFY(setWritable(false));
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), player});
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
    const QStringList retryBox{QStringLiteral("--pid"), QString::number(first->processId()),
                               QStringLiteral("--name"), QStringLiteral("^Flickbin 1\\.40$")};
    QStringList asked;
    QTRY_VERIFY_WITH_TIMEOUT(!(asked = visibleWindows(retryBox)).isEmpty(), kWaitMs);

    const std::unique_ptr<QProcess> second =
        start(executable, {ClipPath(QStringLiteral("clip-176x144.mkv"))});
    const auto stopSecond = qScopeGuard([&] { EndProcess(*second, 10000); });
    QVERIFY(second->waitForStarted(kWaitMs));
    // It waits, without a window, while the first asks.
    QTest::qWait(2000);
    QCOMPARE(second->state(), QProcess::Running);
    QVERIFY(windowsOf(*second).isEmpty());

    QVERIFY(setWritable(true));
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), asked.constFirst()});
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
    QVERIFY(first->waitForFinished(kWaitMs));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(ReadAll(settingsFile).startsWith(".main\r\nkept\r\n"));

    // Then the second runs as the one copy, with the clip open.
    QStringList windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = windowsOf(*second)).isEmpty(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(x_->windowGeometry(windowsOf(*second).constLast()).height() > idleHeight,
                             kWaitMs);
    QVERIFY(visibleWindows({QStringLiteral("--name"), QLatin1Char('^') + kMessageCaption + QLatin1Char('$')})
                .isEmpty());
    QCOMPARE(second->state(), QProcess::Running);
}

// The test itself opens no window and needs no display; only the copies it starts use the X
// server.
QTEST_GUILESS_MAIN(SingleInstanceTest)

#include "test_single_instance.moc"
