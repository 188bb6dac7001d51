// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What every benchmark shares: its options, a clock, child processes measured from
// outside, a private X server, a copy of the program in a fresh folder, and the
// table of ratios the benchmarks print.

#include "support/xserver.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <memory>
#include <optional>
#include <vector>

namespace bench {

struct Options
{
    // One short run on tiny inputs: keeps the programs working, proves nothing.
    bool quick = false;
    // Measured runs of each side, after the warm-up.
    int runs = 7;
    int warmups = 1;
    // Where the 720p clip and other generated media live.
    QString media;
};

// --quick, --runs N, --media DIR. Unknown arguments end the program with a usage line.
Options ParseOptions(int argc, char* argv[], const char* usage);

// Monotonic milliseconds.
double NowMs();
double Median(std::vector<double> values);

// Folder of this executable: the program, its engine and the other benchmarks lie there.
QString BinFolder();
QString BinPath(const QString& name);
// Folder of the committed small clips.
QString ClipsFolder();

// A child process started without a shell; its output is dropped unless kept.
class Child
{
public:
    struct Result
    {
        bool exited = false; // ended by itself (not killed) ...
        int code = -1;       // ... with this exit code
        double wallMs = 0;
        double cpuSeconds = 0; // user + system, all threads
        double maxRssMiB = 0;
    };

    Child() = default;
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Starts program with arguments; environment entries NAME=value replace or add,
    // "NAME" alone removes. startMs is taken just before the exec.
    bool start(const QString& program, const QStringList& arguments, const QStringList& environment = {},
               bool keepOutput = false);
    pid_t pid() const { return pid_; }
    double startMs() const { return startMs_; }
    bool running() const { return pid_ > 0; }

    // Waits until the child ends or the time is up; then kills it.
    Result wait(double timeoutMs);
    void kill();

    // Read from /proc while the child runs.
    double rssMiB() const;
    double peakRssMiB() const;
    // CPU seconds of all its live threads, to the nanosecond.
    double cpuSeconds() const;
    // Standard output so far (keepOutput only).
    QByteArray output();

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    double startMs_ = 0;
    QByteArray output_;
};

// Xvfb on a free display number, without a window manager: nothing but the program
// measured draws on it. Its children also get a runtime folder in memory, as a desktop
// login provides (where none is set, Qt falls back to one on disk, and every lock
// file written there waits for the disk).
// A benchmark cannot go on without it: one that does not start ends the benchmark.
class XServer
{
public:
    XServer(int width = 1920, int height = 1080);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    QString display() const { return server_.display(); }
    // Environment entries for a child that should run on this server.
    QStringList environment() const;

private:
    testing::PrivateXServer server_;
    QTemporaryDir runtime_;
};

// A D-Bus session bus of its own, as a user's login has one (dbus-run-session makes it the
// same way): a dbus-daemon for as long as this object lives. Without it a program's
// toolkit finds no bus and skips what it would do on one; with an address that leads
// nowhere, libdbus would launch a bus through X11 on every start.
class SessionBus
{
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    QString address() const { return address_; }
    // The entry that puts a child on this bus.
    QString environment() const { return QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + address_; }
    // Stops the daemon (SIGSTOP) until thawed: a client connects, and waits for every
    // answer. What a program waits for on the bus then shows as a start that takes seconds.
    void freeze(bool frozen);

private:
    std::unique_ptr<Child> daemon_;
    QString address_;
};

// Puts this process's own windows on the server: call it before the application object.
void UseServer(const XServer& server);

// The built program copied into a fresh folder, as a user unpacks it: its settings
// file is made there on the first run. From this build's folder, or from another
// folder holding a build of the program (to compare two builds side by side).
class ProgramCopy
{
public:
    explicit ProgramCopy(const QString& from = BinFolder());
    bool valid() const { return valid_; }
    QString folder() const { return dir_.path(); }
    QString executable() const;

private:
    QTemporaryDir dir_;
    bool valid_ = false;
};

// One line of the table. limit is the goal's largest allowed ratio (its smallest
// with atLeast); none: shown only.
struct Row
{
    QString what;
    QString unit;
    double subject = 0;
    double baseline = 0;
    std::optional<double> limit;
    QString baselineName;
    QString note;
    bool atLeast = false;
};

void PrintHeader();
void PrintRow(const Row& row, bool quick);
// Says that a run could not be measured and why; the benchmark then fails.
[[noreturn]] void Fail(const QString& why);
void Say(const QString& text);

} // namespace bench
