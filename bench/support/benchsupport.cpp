// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/benchsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

Options ParseOptions(int argc, char* argv[], const char* usage)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--quick") {
            options.quick = true;
        } else if (argument == "--runs" && i + 1 < argc) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--media" && i + 1 < argc) {
            options.media = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--quick] [--runs N] %s\n", argv[0], usage);
            std::exit(2);
        }
    }
    if (options.quick) {
        options.runs = 1;
        options.warmups = 0;
    }
    return options;
}

double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

QString BinFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString BinPath(const QString& name)
{
    return QDir(BinFolder()).filePath(name);
}

QString ClipsFolder()
{
    return QStringLiteral(FLICKBIN_CLIPS_DIR);
}

// --- Child ---------------------------------------------------------------------------

Child::~Child()
{
    kill();
}

bool Child::start(const QString& program, const QStringList& arguments, const QStringList& environment,
                  bool keepOutput)
{
    std::vector<QByteArray> argStore{QFile::encodeName(program)};
    for (const QString& argument : arguments) {
        argStore.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& argument : argStore) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    std::vector<QByteArray> envStore;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const QByteArray line(*entry);
        const QByteArray name = line.left(line.indexOf('='));
        const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const QString& change) {
            return change.toLocal8Bit().split('=').first() == name;
        });
        if (!replaced) {
            envStore.push_back(line);
        }
    }
    for (const QString& change : environment) {
        if (change.contains(QLatin1Char('='))) {
            envStore.push_back(change.toLocal8Bit());
        }
    }
    std::vector<char*> envp;
    for (QByteArray& entry : envStore) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (keepOutput && pipe2(pipeFds, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (keepOutput) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    startMs_ = NowMs();
    const int status = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (keepOutput) {
        close(pipeFds[1]);
        outFd_ = pipeFds[0];
        fcntl(outFd_, F_SETFL, O_NONBLOCK);
    }
    if (status != 0) {
        Say(QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(std::strerror(status))));
        pid_ = -1;
        return false;
    }
    return true;
}

QByteArray Child::output()
{
    if (outFd_ >= 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(outFd_, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            output_.append(buffer, got);
        }
    }
    return output_;
}

Child::Result Child::wait(double timeoutMs)
{
    Result result;
    if (pid_ <= 0) {
        return result;
    }
    const double deadline = NowMs() + timeoutMs;
    bool killed = false;
    for (;;) {
        int status = 0;
        rusage usage{};
        const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_) {
            result.wallMs = NowMs() - startMs_;
            result.exited = !killed && WIFEXITED(status);
            result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            result.maxRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
            break;
        }
        if (done < 0 && errno != EINTR) {
            break;
        }
        output();
        if (!killed && NowMs() > deadline) {
            ::kill(pid_, SIGKILL);
            killed = true;
        }
        usleep(500);
    }
    output();
    pid_ = -1;
    if (outFd_ >= 0) {
        close(outFd_);
        outFd_ = -1;
    }
    return result;
}

void Child::kill()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait(5000);
    }
}

namespace {

double StatusMiB(pid_t pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(static_cast<qsizetype>(std::strlen(field)))
                       .trimmed()
                       .split(' ')
                       .first()
                       .toDouble() /
                   1024.0;
        }
    }
    return 0;
}

} // namespace

double Child::rssMiB() const
{
    return StatusMiB(pid_, "VmRSS:");
}

double Child::peakRssMiB() const
{
    return StatusMiB(pid_, "VmHWM:");
}

double Child::cpuSeconds() const
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid_));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly)) {
            total += schedstat.readAll().split(' ').first().toDouble() / 1e9;
        }
    }
    return total;
}

// --- XServer -------------------------------------------------------------------------

XServer::XServer(int width, int height)
    : server_(width, height)
    , runtime_(QStringLiteral("/dev/shm/flickbin-bench-XXXXXX"))
{
    if (!server_.running()) {
        Fail(QStringLiteral("Xvfb could not be started"));
    }
}

XServer::~XServer() = default;

QStringList XServer::environment() const
{
    QStringList environment{QStringLiteral("DISPLAY=") + display(), QStringLiteral("QT_QPA_PLATFORM=xcb"),
                            QStringLiteral("WAYLAND_DISPLAY")};
    if (runtime_.isValid()) {
        environment << QStringLiteral("XDG_RUNTIME_DIR=") + runtime_.path();
    }
    return environment;
}

void UseServer(const XServer& server)
{
    for (const QString& entry : server.environment()) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals > 0) {
            qputenv(entry.left(equals).toLocal8Bit().constData(), entry.mid(equals + 1).toLocal8Bit());
        } else {
            qunsetenv(entry.toLocal8Bit().constData());
        }
    }
}

// --- SessionBus ----------------------------------------------------------------------

SessionBus::SessionBus()
    : daemon_(std::make_unique<Child>())
{
    const QString daemon = QStringLiteral("/usr/bin/dbus-daemon");
    if (!daemon_->start(
            daemon,
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")}, {},
            true)) {
        Fail(QStringLiteral("dbus-daemon could not be started"));
    }
    const double deadline = NowMs() + 10000;
    while (NowMs() < deadline) {
        const QByteArray output = daemon_->output();
        const qsizetype end = output.indexOf('\n');
        if (end > 0) {
            address_ = QString::fromLocal8Bit(output.left(end).trimmed());
            return;
        }
        usleep(1000);
    }
    Fail(QStringLiteral("dbus-daemon told no address within 10 s"));
}

SessionBus::~SessionBus()
{
    freeze(false);
}

void SessionBus::freeze(bool frozen)
{
    if (daemon_->running()) {
        ::kill(daemon_->pid(), frozen ? SIGSTOP : SIGCONT);
    }
}

// --- ProgramCopy ---------------------------------------------------------------------

ProgramCopy::ProgramCopy(const QString& from)
{
    if (!dir_.isValid()) {
        return;
    }
    const QDir source(from);
    valid_ = QFile::copy(source.filePath(QStringLiteral("flickbin")), executable()) &&
             QFile::copy(source.filePath(QStringLiteral("libflickbin-mpv.so")),
                         QDir(folder()).filePath(QStringLiteral("libflickbin-mpv.so")));
    for (const QString& optional : {QStringLiteral("libflickbin-print.so"), QStringLiteral("movie.html")}) {
        if (source.exists(optional)) {
            QFile::copy(source.filePath(optional), QDir(folder()).filePath(optional));
        }
    }
    QFile::setPermissions(executable(), QFile::permissions(executable()) | QFile::ExeOwner);
}

QString ProgramCopy::executable() const
{
    return QDir(folder()).filePath(QStringLiteral("flickbin"));
}

// --- table ---------------------------------------------------------------------------

namespace {

QString Figure(double value)
{
    if (value >= 100) {
        return QString::number(value, 'f', 0);
    }
    if (value >= 10) {
        return QString::number(value, 'f', 1);
    }
    return QString::number(value, 'f', 2);
}

} // namespace

void PrintHeader()
{
    QTextStream out(stdout);
    out << "| Benchmark | Flickbin | Baseline | Ratio | Goal | Met |\n";
    out << "|---|---:|---|---:|---|---|\n";
}

void PrintRow(const Row& row, bool quick)
{
    const double ratio = row.baseline > 0 ? row.subject / row.baseline : 0;
    QString goal = QStringLiteral("-");
    QString met = QStringLiteral("-");
    if (row.limit) {
        goal = QStringLiteral("%1 %2 x")
                   .arg(row.atLeast ? QStringLiteral(">=") : QStringLiteral("<="))
                   .arg(*row.limit, 0, 'f', 2);
        const bool reached = row.atLeast ? ratio >= *row.limit : ratio <= *row.limit;
        // A quick run is far too short to judge; a baseline lost in the noise (a growth
        // of nothing, or less) gives no ratio to judge by.
        if (quick) {
            met = QStringLiteral("(quick)");
        } else if (row.baseline <= 0) {
            met = QStringLiteral("(no baseline)");
        } else {
            met = reached ? QStringLiteral("yes") : QStringLiteral("**no**");
        }
    }
    QString what = row.what;
    if (!row.note.isEmpty()) {
        what += QStringLiteral(" (") + row.note + QLatin1Char(')');
    }
    QTextStream out(stdout);
    out << "| " << what << " | " << Figure(row.subject) << ' ' << row.unit << " | " << row.baselineName
        << ": " << Figure(row.baseline) << ' ' << row.unit << " | "
        << (row.baseline > 0 ? Figure(ratio) : QStringLiteral("-")) << " | " << goal << " | " << met
        << " |\n";
    out.flush();
}

void Fail(const QString& why)
{
    std::fprintf(stderr, "benchmark failed: %s\n", qPrintable(why));
    std::exit(1);
}

void Say(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace bench
