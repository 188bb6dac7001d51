// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Printing on the system's default printer when the print server takes the connection
// and never answers: the windows' timers go on firing, a second print waits its turn
// instead of asking the server again, the prints end once the server goes, and a
// program told to end by a signal while its print is stuck ends within seconds, with
// its shutdown run and its own status. A printer standing in for a spool that hangs at
// the end, asked for the printer or letting go of it: the print thread never comes back
// into Qt's print code once the application object has gone. Then the real program on a
// private X server: the movie book's print button pressed against such a server, a
// second start handing over a clip still ends at once with status 0, and a signal still
// ends the program, settings saved, also when the server goes as it ends.

#include "base/version.h"
#include "book/bookprinter.h"
#include "controls/twips.h"
#include "support/testsupport.h"
#include "ui/shutdownsignals.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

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
// shutdown (here: leaving a mark in the file named) and ends the event loop; then the
// prints are ended as the program ends them, or, when told, left to the application's end.
int StuckPrintChild(int argc, char* argv[])
{
    const bool endPrints = qstrcmp(argv[3], "end-prints") == 0;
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
    const int status = QApplication::exec();
    if (endPrints) {
        EndPrints(status);
    }
    return status;
}

const char* const kStandInMode = "--stand-in-spool";

// How far the child's end has come; the stand-in spool answers when it reaches a point.
enum class Reached { Running, EndBegun, ApplicationGone, Never };

// A spool that hangs until the child's end reaches a point, while the printer is asked
// for or while it is let go. It writes what it did to a log with no Qt, so the log is
// kept whatever state the process is in; the printer prints to a PDF file.
class StandInSpool final : public PrinterSource
{
public:
    StandInSpool(bool hangsAsked, Reached answersAt, int log, QString pdf)
        : hangsAsked_(hangsAsked)
        , answersAt_(answersAt)
        , log_(log)
        , pdf_(std::move(pdf))
    {
    }

    PrinterHandle printer() override
    {
        if (hangsAsked_) {
            hang();
        }
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf_);
        if (hangsAsked_) {
            answered();
        }
        return {printer.release(), hangsAsked_ ? &Delete : &HangThenDelete};
    }

    void reach(Reached point)
    {
        const std::lock_guard lock(mutex_);
        reached_ = point;
        changed_.notify_all();
    }

    // Gives the spool, once answered, a moment to do what it does after; true when it did.
    bool waitForAnswer()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return answered_; });
    }

    static StandInSpool* live;
    std::atomic<bool> hanging = false;

private:
    static void Delete(QPrinter* printer) { delete printer; }
    static void HangThenDelete(QPrinter* printer)
    {
        live->hang();
        delete printer;
        live->answered();
    }

    // Hangs until the end reaches its point; the program is to end meanwhile.
    void hang()
    {
        note("waiting\n");
        hanging = true;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return reached_ >= answersAt_; });
    }

    void answered()
    {
        note("answered\n");
        const std::lock_guard lock(mutex_);
        answered_ = true;
        changed_.notify_all();
    }

    void note(const char* text) const
    {
        if (::write(log_, text, qstrlen(text)) < 0) {
            std::abort();
        }
    }

    const bool hangsAsked_;
    const Reached answersAt_;
    const int log_;
    const QString pdf_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Reached reached_ = Reached::Running;
    bool answered_ = false;
};

StandInSpool* StandInSpool::live = nullptr;

// A print on the stand-in spool, then the end as the program's own: the event loop
// ends, the prints are ended, the application object goes, and the process ends.
int StandInSpoolChild(int argc, char* argv[])
{
    const int log = ::open(argv[4], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0) {
        return 3;
    }
    const QByteArray answersAt = argv[3];
    const Reached point = answersAt == "as-the-end-begins"           ? Reached::EndBegun
                          : answersAt == "once-the-application-goes" ? Reached::ApplicationGone
                                                                     : Reached::Never;
    StandInSpool spool(qstrcmp(argv[2], "asked") == 0, point, log, QString::fromLocal8Bit(argv[5]));
    StandInSpool::live = &spool;
    int status = 0;
    {
        QApplication application(argc, argv);
        QObject::connect(&application, &QCoreApplication::aboutToQuit, &application,
                         [&spool] { spool.reach(Reached::EndBegun); });
        SetPrinters(&spool);
        PrintInBackground(kLines);
        // The event loop ends once the print hangs at the spool.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &application, [&spool] {
            if (spool.hanging) {
                QCoreApplication::quit();
            }
        });
        watch.start(10);
        status = QApplication::exec();
        EndPrints(status);
    }
    spool.reach(Reached::ApplicationGone);
    // A print thread let back into Qt's print code now would be seen in the log.
    spool.waitForAnswer();
    return status;
}

} // namespace

class SilentPrinterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void stuckPrintLeavesTheProgramRunning();
    void signalEndsTheProgramWhilePrintIsStuck_data();
    void signalEndsTheProgramWhilePrintIsStuck();
    void stuckSpoolNeverOutlivesTheApplication_data();
    void stuckSpoolNeverOutlivesTheApplication();
    void realProgramHandsOverAndEndsWhilePrintIsStuck_data();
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

void SilentPrinterTest::signalEndsTheProgramWhilePrintIsStuck_data()
{
    QTest::addColumn<bool>("endPrints");  // the end of the prints is called, as the program does
    QTest::addColumn<bool>("serverGoes"); // the server goes as the program ends
    QTest::addColumn<int>("status");
    QTest::newRow("the server stays silent") << true << false << 0;
    QTest::newRow("the server goes as the program ends") << true << true << 0;
    // The application's own end cannot know the status, and does not make a good one.
    QTest::newRow("prints left to the application's end") << false << false << 1;
}

void SilentPrinterTest::signalEndsTheProgramWhilePrintIsStuck()
{
    QFETCH(bool, endPrints);
    QFETCH(bool, serverGoes);
    QFETCH(int, status);
    SilentServer server;
    QVERIFY(server.listening());
    QTemporaryDir dir;
    const QString mark = QDir(dir.path()).filePath(QStringLiteral("ended"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kChildMode), mark,
                 endPrints ? QStringLiteral("end-prints") : QStringLiteral("leave-prints")});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(server.connections > 0, 10000);
    // Give the child time to be waiting in the print, not still connecting.
    QTest::qWait(300);

    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    if (serverGoes) {
        server.go();
    }
    QVERIFY2(child.waitForFinished(15000), "the program ends although its print is stuck");
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QStringLiteral("ended after %1 ms").arg(clock.elapsed())));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), status);
    QFile ended(mark);
    QVERIFY2(ended.open(QIODevice::ReadOnly) && ended.readAll() == "ended\n", "the shutdown ran");
    server.go();
}

void SilentPrinterTest::stuckSpoolNeverOutlivesTheApplication_data()
{
    QTest::addColumn<QString>("hangs"); // asked for the printer, or letting it go
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QByteArray>("log");
    QTest::newRow("asked, never answers") << "asked"
                                          << "never" << QByteArray("waiting\n");
    QTest::newRow("asked, answers once the application has gone")
        << "asked"
        << "once-the-application-goes" << QByteArray("waiting\n");
    QTest::newRow("let go, never answers") << "let-go"
                                           << "never" << QByteArray("waiting\n");
    QTest::newRow("let go, answers once the application has gone")
        << "let-go"
        << "once-the-application-goes" << QByteArray("waiting\n");
    // A spool that answers while the end waits: the print is finished and handed over.
    QTest::newRow("let go, answers as the end begins")
        << "let-go"
        << "as-the-end-begins" << QByteArray("waiting\nanswered\n");
}

void SilentPrinterTest::stuckSpoolNeverOutlivesTheApplication()
{
    QFETCH(QString, hangs);
    QFETCH(QString, answers);
    QFETCH(QByteArray, log);
    QTemporaryDir dir;
    const QString logFile = QDir(dir.path()).filePath(QStringLiteral("spool.log"));
    const QString pdf = QDir(dir.path()).filePath(QStringLiteral("book.pdf"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kStandInMode), hangs, answers, logFile, pdf});
    QVERIFY(child.waitForStarted());
    QVERIFY2(child.waitForFinished(30000), "the program ends although its spool hangs");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QFile written(logFile);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), log);
    if (log.endsWith("answered\n")) {
        QFile book(pdf);
        QVERIFY(book.open(QIODevice::ReadOnly));
        const QByteArray bytes = book.readAll();
        QVERIFY2(bytes.startsWith("%PDF") && bytes.trimmed().endsWith("%%EOF"), "the book was printed whole");
    }
}

void SilentPrinterTest::realProgramHandsOverAndEndsWhilePrintIsStuck_data()
{
    QTest::addColumn<bool>("serverGoes"); // the server goes as the program ends
    QTest::newRow("the server stays silent") << false;
    QTest::newRow("the server goes as the program ends") << true;
}

void SilentPrinterTest::realProgramHandsOverAndEndsWhilePrintIsStuck()
{
    QFETCH(bool, serverGoes);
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
    if (serverGoes) {
        server.go();
    }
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
    if (argc == 4 && qstrcmp(argv[1], kChildMode) == 0) {
        return StuckPrintChild(argc, argv);
    }
    if (argc == 6 && qstrcmp(argv[1], kStandInMode) == 0) {
        return StandInSpoolChild(argc, argv);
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
