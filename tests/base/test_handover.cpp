// Handing a second start's file to the running copy: the name arrives as the same
// bytes, the socket is the user's alone, a socket left by a dead copy is taken over,
// a caller that sends nonsense is dropped without harming the next, another user is
// not heard, and receipt is answered while the running copy's windows are busy.

#include "base/handover.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <future>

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

private:
    // Hands over from another thread, as the second process would, while this thread's
    // event loop serves.
    static std::future<bool> handOver(const QString& name, const QByteArray& path)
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
    QVERIFY(sent.get());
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
    QVERIFY(sent.get());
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
    QVERIFY(sent.get());
    QTRY_VERIFY_WITH_TIMEOUT(relative.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    relative.get();
    QCOMPARE(received.size(), 1);
}

void HandOverTest::noRunningCopyMeansNotHandedOver()
{
    QVERIFY(!HandOverToRunningCopy(name_, "/v/clip.mkv", 2000));
    QVERIFY(!HandOverToRunningCopy(QString(), "/v/clip.mkv", 2000));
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
    QVERIFY(sent.get());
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
        const bool taken = HandOverToRunningCopy(name_, "/v/clip.mkv", 20000);
        answeredAt = clock.elapsed();
        return taken;
    });
    // This thread busy, running no events, for longer than the second start waits.
    QThread::sleep(4);
    const qint64 busyUntil = clock.elapsed();
    QCOMPARE(sent.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    QVERIFY(sent.get());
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
    QVERIFY(sent.get());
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
        const int fd = Connect(path, message);
        if (fd < 0) {
            ::_exit(2);
        }
        char answer = 0;
        ::_exit(::recv(fd, &answer, 1, 0) == 1 ? 1 : 0);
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
    QVERIFY(sent.get());
}

QTEST_GUILESS_MAIN(HandOverTest)
#include "test_handover.moc"
