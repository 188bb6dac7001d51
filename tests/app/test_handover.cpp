// Handing a second start's file to the running copy: the name arrives as the same
// bytes, the socket is the user's alone, a socket left by a dead copy is taken over,
// and a caller that sends nonsense is dropped without harming the next.

#include "app/handover.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <future>

#include <sys/stat.h>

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

QTEST_GUILESS_MAIN(HandOverTest)
#include "test_handover.moc"
