// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Handing a second start's file to the running copy: the name arrives as the same
// bytes, the socket is the user's alone, a socket left by a dead copy is taken over,
// a caller that sends nonsense is dropped without harming the next, another user is
// not heard, and receipt is answered while the running copy's windows are busy. A file
// is opened only when its caller heard that it was taken: one that left first gets
// nothing, callers that never speak keep no second start waiting, and a copy that has
// begun to close takes nothing, tells the second start so, and passes on a file it
// took just before.

#include "base/handover.h"
#include "base/seams.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <future>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kOtherUser = 65534; // nobody

// Connects to the socket and sends `message`; -1 when it cannot. Nothing in it
// allocates, so that a forked child may call it.
int Connect(const QByteArray& path, const QByteArray& message)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::send(fd, message.constData(), static_cast<std::size_t>(message.size()), MSG_NOSIGNAL) !=
            message.size()) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

QByteArray Message(const QByteArray& path)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(path.size()), out.data());
    return out + path;
}

// The single-instance lock as a second start waiting for a closing copy finds it:
// free from the given claim on (never when 0).
class ClaimedAfter final : public InstanceGuard
{
public:
    explicit ClaimedAfter(int claims)
        : until_(claims)
    {
        SetInstances(this);
    }
    ~ClaimedAfter() override { SetInstances(nullptr); }
    ClaimedAfter(const ClaimedAfter&) = delete;
    ClaimedAfter& operator=(const ClaimedAfter&) = delete;

    bool claim() override { return ++claims >= until_ && until_ > 0; }

    std::atomic<int> claims{0};

private:
    const int until_;
};

} // namespace

class HandOverTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void fileArrivesAsItsBytes_data();
    void fileArrivesAsItsBytes();
    void socketIsTheUsersAlone();
    void socketOfADeadCopyIsTakenOver();
    void nonsenseIsDroppedAndTheNextCallerServed();
    void noRunningCopyMeansNotHandedOver();
    void copyStillStartingIsWaitedFor();
    void sameFolderSameNameOtherFolderOther();
    void receiptIsAnsweredWhileTheWindowsAreBusy();
    void silentCallerHoldsUpNeitherTheNextNorTheEnd();
    void anotherUserIsNotHeard();
    void idleCallersKeepNoSecondStartWaiting_data();
    void idleCallersKeepNoSecondStartWaiting();
    void callerGoneBeforeItsAnswerGetsNothing_data();
    void callerGoneBeforeItsAnswerGetsNothing();
    void closingCopyTakesNothing_data();
    void closingCopyTakesNothing();
    void secondStartToldClosingWaits_data();
    void secondStartToldClosingWaits();
    void fileTakenAsTheCloseBeginsIsPassedOn_data();
    void fileTakenAsTheCloseBeginsIsPassedOn();

private:
    // Hands over from another thread, as the second process would, while this thread's
    // event loop serves.
    static std::future<HandOver> handOver(const QString& name, const QByteArray& path)
    {
        return std::async(std::launch::async,
                          [name, path] { return HandOverToRunningCopy(name, path, 20000); });
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString name_;
};

void HandOverTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    name_ = dir_->filePath(QStringLiteral("test.socket"));
}

void HandOverTest::fileArrivesAsItsBytes_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("plain") << QByteArray("/home/ann/Videos/clip.webm");
    QTest::newRow("spaces and quotes") << QByteArray("/v/a \"b\" 'c'.mkv");
    QTest::newRow("not UTF-8") << QByteArray("/v/caf\xe9.mkv");
    QTest::newRow("newline in name") << QByteArray("/v/two\nlines.mkv");
    QTest::newRow("long") << QByteArray("/") + QByteArray(4000, 'x');
}

void HandOverTest::fileArrivesAsItsBytes()
{
    QFETCH(QByteArray, path);
    HandOverServer server;
    QSignalSpy received(&server, &HandOverServer::fileReceived);
    QVERIFY(server.listen(name_));
    auto sent = handOver(name_, path);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
    QCOMPARE(received.at(0).at(0).toByteArray(), path);
    QTRY_VERIFY_WITH_TIMEOUT(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    QCOMPARE(sent.get(), HandOver::Taken);
}

void HandOverTest::socketIsTheUsersAlone()
{
    HandOverServer server;
    QVERIFY(server.listen(name_));
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(name_).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_mode & 077, 0u);
    // Nothing is left beside it from making it.
    QCOMPARE(
        QDir(dir_->path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("test.socket")});
    // The folder it is made in by default is the user's own.
    const QString real = HandOverSocketName(dir_->path());
    QVERIFY(!real.isEmpty());
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(real).absolutePath()).constData(), &info), 0);
    QCOMPARE(info.st_mode & (S_IWGRP | S_IWOTH), 0u);
    QCOMPARE(info.st_uid, ::getuid());
}

void HandOverTest::socketOfADeadCopyIsTakenOver()
{
    {
        // What a killed copy leaves: the socket's file, with nobody listening.
        QFile left(name_);
        QVERIFY(left.open(QIODevice::WriteOnly));
    }
    HandOverServer server;
    QSignalSpy received(&server, &HandOverServer::fileReceived);
    QVERIFY(server.listen(name_));
    auto sent = handOver(name_, "/v/clip.mkv");
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    QCOMPARE(sent.get(), HandOver::Taken);
}

void HandOverTest::nonsenseIsDroppedAndTheNextCallerServed()
{
    HandOverServer server;
    QSignalSpy received(&server, &HandOverServer::fileReceived);
    QVERIFY(server.listen(name_));
    QLocalSocket liar;
    liar.connectToServer(name_);
    QVERIFY(liar.waitForConnected(10000));
    char head[4];
    qToBigEndian<quint32>(0xffffffffu, head);
    liar.write(head, 4);
    liar.flush();
    QTRY_COMPARE_WITH_TIMEOUT(liar.state(), QLocalSocket::UnconnectedState, 20000);
    // A relative name is no file the running copy could know: it is not opened.
    auto relative = handOver(name_, "clip.mkv");
    auto sent = handOver(name_, "/v/clip.mkv");
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
    QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("/v/clip.mkv"));
    QTRY_VERIFY_WITH_TIMEOUT(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    QCOMPARE(sent.get(), HandOver::Taken);
    QTRY_VERIFY_WITH_TIMEOUT(relative.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    QCOMPARE(relative.get(), HandOver::NotTaken);
    QCOMPARE(received.size(), 1);
}

void HandOverTest::noRunningCopyMeansNotHandedOver()
{
    QCOMPARE(HandOverToRunningCopy(name_, "/v/clip.mkv", 2000), HandOver::NotTaken);
    QCOMPARE(HandOverToRunningCopy(QString(), "/v/clip.mkv", 2000), HandOver::NotTaken);
}

// The copy holding the lock may not listen yet when the second start asks.
void HandOverTest::copyStillStartingIsWaitedFor()
{
    HandOverServer server;
    QSignalSpy received(&server, &HandOverServer::fileReceived);
    auto sent = handOver(name_, "/v/clip.mkv");
    QTest::qWait(300);
    QVERIFY(server.listen(name_));
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    QCOMPARE(sent.get(), HandOver::Taken);
}

void HandOverTest::sameFolderSameNameOtherFolderOther()
{
    QDir(dir_->path()).mkpath(QStringLiteral("a/b"));
    const QString direct = HandOverSocketName(dir_->filePath(QStringLiteral("a")));
    QCOMPARE(HandOverSocketName(dir_->filePath(QStringLiteral("a/b/.."))), direct);
    QVERIFY(QFile::link(dir_->filePath(QStringLiteral("a")), dir_->filePath(QStringLiteral("link"))));
    QCOMPARE(HandOverSocketName(dir_->filePath(QStringLiteral("link"))), direct);
    QVERIFY(HandOverSocketName(dir_->filePath(QStringLiteral("a/b"))) != direct);
}

// A running copy whose windows are held up (a print server that never answers) still
// answers a second start at once; the file is opened once the windows are free.
void HandOverTest::receiptIsAnsweredWhileTheWindowsAreBusy()
{
    HandOverServer server;
    QSignalSpy received(&server, &HandOverServer::fileReceived);
    QVERIFY(server.listen(name_));
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> answeredAt{-1};
    auto sent = std::async(std::launch::async, [&] {
        const HandOver taken = HandOverToRunningCopy(name_, "/v/clip.mkv", 20000);
        answeredAt = clock.elapsed();
        return taken;
    });
    // This thread busy, running no events, for longer than the second start waits.
    QThread::sleep(4);
    const qint64 busyUntil = clock.elapsed();
    QCOMPARE(sent.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    QCOMPARE(sent.get(), HandOver::Taken);
    QVERIFY2(answeredAt.load() < busyUntil, qPrintable(QString::number(answeredAt.load())));
    // Handled only on this thread, once it is free again.
    QCOMPARE(received.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
    QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("/v/clip.mkv"));
}

// One caller that connects and never finishes is no reason to keep the next waiting,
// nor the running copy from ending.
void HandOverTest::silentCallerHoldsUpNeitherTheNextNorTheEnd()
{
    auto server = std::make_unique<HandOverServer>();
    QSignalSpy received(server.get(), &HandOverServer::fileReceived);
    QVERIFY(server->listen(name_));
    const int silent = Connect(QFile::encodeName(name_), Message("/v/never.mkv").left(6));
    QVERIFY(silent >= 0);
    auto sent = handOver(name_, "/v/clip.mkv");
    QTRY_VERIFY_WITH_TIMEOUT(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 5000);
    QCOMPARE(sent.get(), HandOver::Taken);
    QTRY_COMPARE(received.size(), 1);
    QElapsedTimer clock;
    clock.start();
    server.reset();
    QVERIFY(clock.elapsed() < 1000);
    // The caller finds the socket closed, and the name gone.
    char answer = 0;
    QCOMPARE(::recv(silent, &answer, 1, 0), 0);
    ::close(silent);
    QVERIFY(!QFileInfo::exists(name_));
}

// Only this user tells the running copy what to open: another user who could reach
// the socket is not answered, and nothing of what it sent is opened.
void HandOverTest::anotherUserIsNotHeard()
{
    if (::geteuid() != 0) {
        QSKIP("calling as another user needs root");
    }
    HandOverServer server;
    QSignalSpy received(&server, &HandOverServer::fileReceived);
    QVERIFY(server.listen(name_));
    // Opened up, so that only the check of who calls stands in the way.
    QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(name_).constData(), 0666) == 0);
    const QByteArray message = Message("/v/planted.mkv");
    const QByteArray path = QFile::encodeName(name_);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // 0: not answered; 1: answered; 2: could not call at all.
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) {
            ::_exit(2);
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ::_exit(2);
        }
        // The running copy may hang up before the message is even sent: that too is
        // not being heard.
        char answer = 0;
        const bool sent = ::send(fd, message.constData(), static_cast<std::size_t>(message.size()),
                                 MSG_NOSIGNAL) == message.size();
        ::_exit(sent && ::recv(fd, &answer, 1, 0) == 1 ? 1 : 0);
    }
    int status = 0;
    // Waited for by hand: a retrying check would reap the child and then ask again.
    QElapsedTimer clock;
    clock.start();
    pid_t ended = 0;
    while (ended == 0 && clock.elapsed() < 20000) {
        QThread::msleep(20);
        ended = ::waitpid(child, &status, WNOHANG);
    }
    QCOMPARE(ended, child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    // This user, meanwhile, is heard as always.
    auto sent = handOver(name_, "/v/clip.mkv");
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
    QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("/v/clip.mkv"));
    QTRY_VERIFY_WITH_TIMEOUT(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    QCOMPARE(sent.get(), HandOver::Taken);
}

// Callers that connect and never finish, more of them than are served at once: a
// second start is still answered within its own patience, and nothing is opened when
// they leave.
void HandOverTest::idleCallersKeepNoSecondStartWaiting_data()
{
    QTest::addColumn<int>("silent");
    QTest::addColumn<int>("partWay");
    QTest::newRow("100 silent") << 100 << 0;
    QTest::newRow("300 silent") << 300 << 0;
    QTest::newRow("100 part-way through a message") << 0 << 100;
    QTest::newRow("200 of each") << 200 << 200;
}

void HandOverTest::idleCallersKeepNoSecondStartWaiting()
{
    QFETCH(int, silent);
    QFETCH(int, partWay);
    HandOverServer server;
    QSignalSpy received(&server, &HandOverServer::fileReceived);
    QVERIFY(server.listen(name_));
    const QByteArray socket = QFile::encodeName(name_);
    std::vector<int> idle;
    const auto leave = qScopeGuard([&idle] {
        for (const int fd : idle) {
            ::close(fd);
        }
    });
    for (int i = 0; i < silent + partWay; ++i) {
        idle.push_back(Connect(socket, i < silent ? QByteArray() : Message("/v/never.mkv").left(6)));
        QVERIFY(idle.back() >= 0);
    }
    // The program's own patience, not the tests' longer one.
    auto sent =
        std::async(std::launch::async, [this] { return HandOverToRunningCopy(name_, "/v/clip.mkv"); });
    QTRY_VERIFY_WITH_TIMEOUT(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    QCOMPARE(sent.get(), HandOver::Taken);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
    QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("/v/clip.mkv"));
    for (const int fd : idle) {
        ::close(fd);
    }
    idle.clear();
    QTest::qWait(300);
    QCOMPARE(received.size(), 1);
}

// A caller that did not stay for its answer, or broke the exchange, is no second start
// that was told its file was taken: the file is not opened.
void HandOverTest::callerGoneBeforeItsAnswerGetsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("leaves after its message") << "leaves";
    QTest::newRow("leaves after the first answer") << "answered";
    QTest::newRow("says something else than that it is there") << "other";
    QTest::newRow("says it is there before it is answered") << "early";
}

void HandOverTest::callerGoneBeforeItsAnswerGetsNothing()
{
    QFETCH(QString, how);
    HandOverServer server;
    QSignalSpy received(&server, &HandOverServer::fileReceived);
    QVERIFY(server.listen(name_));
    const QByteArray message = Message("/v/lost.mkv");
    const int fd = Connect(QFile::encodeName(name_), how == QLatin1String("early") ? message + '!' : message);
    QVERIFY(fd >= 0);
    const timeval patience{20, 0};
    QCOMPARE(::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience)), 0);
    char answer = 0;
    if (how == QLatin1String("answered") || how == QLatin1String("other")) {
        QCOMPARE(::recv(fd, &answer, 1, 0), 1);
    }
    if (how == QLatin1String("other")) {
        QCOMPARE(::send(fd, "x", 1, MSG_NOSIGNAL), 1);
    }
    if (how == QLatin1String("other") || how == QLatin1String("early")) {
        // Dropped without a word.
        QCOMPARE(::recv(fd, &answer, 1, 0), 0);
    }
    ::close(fd);
    auto sent = handOver(name_, "/v/next.mkv");
    QTRY_VERIFY_WITH_TIMEOUT(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    QCOMPARE(sent.get(), HandOver::Taken);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
    QTest::qWait(200);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("/v/next.mkv"));
}

// Once shutdown has begun (the window is asked to close, or the program is about to
// quit), a second start is told so and nothing it sends is opened.
void HandOverTest::closingCopyTakesNothing_data()
{
    QTest::addColumn<bool>("byClose");
    QTest::newRow("told that shutdown has begun") << false;
    QTest::newRow("its window asked to close") << true;
}

void HandOverTest::closingCopyTakesNothing()
{
    QFETCH(bool, byClose);
    HandOverServer server;
    QSignalSpy received(&server, &HandOverServer::fileReceived);
    QVERIFY(server.listen(name_));
    auto before = handOver(name_, "/v/before.mkv");
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
    QCOMPARE(before.get(), HandOver::Taken);
    QObject window;
    server.refuseFromClose(&window);
    if (byClose) {
        QEvent close(QEvent::Close);
        QCoreApplication::sendEvent(&window, &close);
    } else {
        server.refuseFromNow();
    }
    auto sent = handOver(name_, "/v/clip.mkv");
    QTRY_VERIFY_WITH_TIMEOUT(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    QCOMPARE(sent.get(), HandOver::Closing);
    QTest::qWait(200);
    QCOMPARE(received.size(), 1);
}

// A second start told "closing" waits: until the closing copy has ended (its lock is
// then this start's, and it goes on to open the file itself), or until a copy started
// meanwhile takes the file, or, at most, for its patience.
void HandOverTest::secondStartToldClosingWaits_data()
{
    QTest::addColumn<int>("claimedAt");
    QTest::addColumn<bool>("takenOver");
    QTest::addColumn<int>("patienceMs");
    QTest::addColumn<HandOver>("outcome");
    QTest::newRow("the closing copy ends") << 3 << false << 20000 << HandOver::Closing;
    QTest::newRow("a copy started meanwhile takes it") << 0 << true << 20000 << HandOver::Taken;
    QTest::newRow("still closing when the patience ends") << 0 << false << 500 << HandOver::Closing;
}

void HandOverTest::secondStartToldClosingWaits()
{
    QFETCH(int, claimedAt);
    QFETCH(bool, takenOver);
    QFETCH(int, patienceMs);
    QFETCH(HandOver, outcome);
    HandOverServer closing;
    QVERIFY(closing.listen(name_));
    closing.refuseFromNow();
    HandOverServer next;
    QSignalSpy received(&next, &HandOverServer::fileReceived);
    ClaimedAfter lock(claimedAt);
    auto waited = std::async(std::launch::async, [this, patienceMs] {
        return HandOverOrAwaitEnd(name_, "/v/clip.mkv", patienceMs);
    });
    QTRY_VERIFY_WITH_TIMEOUT(lock.claims.load() >= 1, 20000);
    if (takenOver) {
        QVERIFY(next.listen(name_));
    }
    QTRY_VERIFY_WITH_TIMEOUT(waited.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 30000);
    QCOMPARE(waited.get(), outcome);
    if (claimedAt > 0) {
        QCOMPARE(lock.claims.load(), claimedAt);
    }
    if (takenOver) {
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
    }
    QTest::qWait(200);
    QCOMPARE(received.size(), takenOver ? 1 : 0);
}

// A file taken just as the close begins, before this copy's windows could open it,
// is not lost: it goes to a new start of the program, as its bytes.
void HandOverTest::fileTakenAsTheCloseBeginsIsPassedOn_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("plain") << QByteArray("/v/clip.mkv");
    QTest::newRow("not UTF-8, spaces") << QByteArray("/v/caf\xe9 au lait.mkv");
}

void HandOverTest::fileTakenAsTheCloseBeginsIsPassedOn()
{
    QFETCH(QByteArray, path);
    const QString program = dir_->filePath(QStringLiteral("program"));
    {
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.given\"\n");
    }
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    HandOverServer server;
    QSignalSpy received(&server, &HandOverServer::fileReceived);
    server.setProgramForLateFiles(QFile::encodeName(program));
    QVERIFY(server.listen(name_));
    // Handed over while this thread runs no events: taken, not yet reported.
    QCOMPARE(HandOverToRunningCopy(name_, path, 20000), HandOver::Taken);
    server.refuseFromNow();
    const QString given = program + QStringLiteral(".given");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(given).size() > 0, 20000);
    QFile out(given);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), path);
    QTest::qWait(200);
    QCOMPARE(received.size(), 0);
}

QTEST_GUILESS_MAIN(HandOverTest)
#include "test_handover.moc"
