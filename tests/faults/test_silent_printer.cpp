// Printing on the system's default printer when the print server takes the connection
// and never answers: the windows' timers go on firing, a second print waits its turn
// instead of asking the server again, the prints end once the server goes, and a
// program told to end by a signal while its print is stuck ends within seconds, with
// its shutdown run and status 0. Then the real program on a private X server: the movie
// book's print button pressed against such a server, a second start handing over a clip
// still ends at once with status 0, and a signal still ends the program, settings saved.

#include "base/version.h"
#include "book/bookprinter.h"
#include "controls/twips.h"
#include "support/testsupport.h"
#include "ui/shutdownsignals.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>

namespace {

const char* const kChildMode = "--stuck-print-then-wait-for-a-signal";

// Takes every connection and answers nothing, until it goes.
class SilentServer
{
public:
    SilentServer()
    {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                socket->setParent(&server_);
            }
        });
        if (server_.listen(QHostAddress::LocalHost)) {
            // The print system's clients look here instead of the local scheduler.
            qputenv("CUPS_SERVER", "127.0.0.1:" + QByteArray::number(server_.serverPort()));
        }
    }
    ~SilentServer() { qunsetenv("CUPS_SERVER"); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    bool listening() const { return server_.isListening(); }

    // Closes every connection and stops listening: clients are told at once.
    void go()
    {
        server_.close();
        for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) {
            socket->abort();
        }
    }

    int connections = 0;

private:
    QTcpServer server_;
};

int ThreadCount()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:")) {
            return line.mid(8).trimmed().toInt();
        }
    }
    return -1;
}

const QStringList kLines{QStringLiteral("Alpha"), QStringLiteral("--------  /films/alpha.mkv")};

// The program's ending in small: a print on the real printer, and a signal that runs the
// shutdown (here: leaving a mark in the file named) and ends the event loop.
int StuckPrintChild(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QString mark = QString::fromLocal8Bit(argv[2]);
    ShutdownSignals outside;
    QObject::connect(&outside, &ShutdownSignals::shutdownRequested, &application, [&] {
        QFile file(mark);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("ended\n");
        }
        QCoreApplication::quit();
    });
    PrintInBackground(kLines);
    return QApplication::exec();
}

} // namespace

class SilentPrinterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void stuckPrintLeavesTheProgramRunning();
    void signalEndsTheProgramWhilePrintIsStuck();
    void realProgramHandsOverAndEndsWhilePrintIsStuck();
};

void SilentPrinterTest::init()
{
    SetPrinters(nullptr);
}

void SilentPrinterTest::stuckPrintLeavesTheProgramRunning()
{
    SilentServer server;
    QVERIFY(server.listening());
    QElapsedTimer clock;
    clock.start();
    PrintInBackground(kLines);
    QVERIFY2(clock.elapsed() < 500, "asking for a print returns at once");

    // The print reaches the server and hangs there, while the timers go on.
    QTRY_VERIFY_WITH_TIMEOUT(server.connections > 0, 10000);
    bool fired = false;
    QTimer::singleShot(200, [&fired] { fired = true; });
    QTRY_VERIFY_WITH_TIMEOUT(fired, 1000);
    QVERIFY2(!WaitForPrints(0), "the print is still stuck at the server");

    // A second print waits for the first: no new thread, nothing more asked of the server.
    const int connections = server.connections;
    const int threads = ThreadCount();
    clock.restart();
    PrintInBackground(kLines);
    QVERIFY(clock.elapsed() < 500);
    QTest::qWait(500);
    QCOMPARE(server.connections, connections);
    QCOMPARE(ThreadCount(), threads);

    // Once the server goes, both prints fail and end, as printing faults do, unseen.
    server.go();
    QVERIFY(WaitForPrints(20000));
}

void SilentPrinterTest::signalEndsTheProgramWhilePrintIsStuck()
{
    SilentServer server;
    QVERIFY(server.listening());
    QTemporaryDir dir;
    const QString mark = QDir(dir.path()).filePath(QStringLiteral("ended"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildMode), mark});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(server.connections > 0, 10000);
    // Give the child time to be waiting in the print, not still connecting.
    QTest::qWait(300);

    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    QVERIFY2(child.waitForFinished(15000), "the program ends although its print is stuck");
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QStringLiteral("ended after %1 ms").arg(clock.elapsed())));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QFile ended(mark);
    QVERIFY2(ended.open(QIODevice::ReadOnly) && ended.readAll() == "ended\n", "the shutdown ran");
    server.go();
}

void SilentPrinterTest::realProgramHandsOverAndEndsWhilePrintIsStuck()
{
    testing::XSession x;
    if (!x.isRunning()) {
        QSKIP("Xvfb is not installed");
    }
    SilentServer server;
    QVERIFY(server.listening());
    testing::InstalledCopy copy;
    const QString settings = copy.filePath(QStringLiteral("flickbin.fil"));
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(".main\r\nkept\r\n");
    }
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = x.environment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess flickbin;
    flickbin.setProcessEnvironment(environment);
    flickbin.setProcessChannelMode(QProcess::ForwardedChannels);
    flickbin.start(copy.executable(), {});
    QVERIFY(flickbin.waitForStarted());
    const auto stop = qScopeGuard([&] { testing::EndProcess(flickbin); });
    const QString player = x.waitForWindow(QStringLiteral(" "));
    QVERIFY2(!player.isEmpty(), "no player window");
    x.click(player, testing::CentreOf({600, 120, 360, 330}));
    const QString book = x.waitForWindow(QStringLiteral("Flickbin " FLICKBIN_VERSION " Movie Book"));
    QVERIFY2(!book.isEmpty(), "the movie book did not open");
    x.click(book, testing::CentreOf({1200, 0, 360, 330}));
    QTRY_VERIFY_WITH_TIMEOUT(server.connections > 0, 10000);
    QTest::qWait(300);

    // A second start given a clip hands it over and ends, as if nothing were printing.
    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    second.start(copy.executable(), {testing::ClipPath(QStringLiteral("clip-320x240.mp4"))});
    QVERIFY2(second.waitForFinished(15000), "the second start did not end");
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("ended after %1 ms").arg(clock.elapsed())));
    QCOMPARE(second.exitCode(), 0);

    // A signal ends it in seconds, and the settings are written as at every end.
    clock.restart();
    ::kill(static_cast<pid_t>(flickbin.processId()), SIGTERM);
    QVERIFY2(flickbin.waitForFinished(15000), "the program did not end on the signal");
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QStringLiteral("ended after %1 ms").arg(clock.elapsed())));
    QCOMPARE(flickbin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(flickbin.exitCode(), 0);
    QFile written(settings);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY2(written.readAll().startsWith(".main\r\nkept\r\n\r\n"), "the settings were not written");
    server.go();
}

int main(int argc, char* argv[])
{
    if (argc == 3 && qstrcmp(argv[1], kChildMode) == 0) {
        return StuckPrintChild(argc, argv);
    }
    // The test's own printing needs no screen; the real program gets its X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    SilentPrinterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_silent_printer.moc"
