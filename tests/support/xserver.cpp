// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/xserver.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing {

namespace {

constexpr int kStartMs = 10000;
constexpr int kStopMs = 3000;

double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Reads what the server writes to the descriptor until a line end, the server's end
// or the time is up.
QByteArray ReadLine(int fd, int timeoutMs)
{
    QByteArray line;
    const double deadline = NowMs() + timeoutMs;
    while (!line.contains('\n')) {
        const int left = static_cast<int>(deadline - NowMs());
        if (left <= 0) {
            break;
        }
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, left);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            break;
        }
        char buffer[64];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        line.append(buffer, got);
    }
    return line.contains('\n') ? line.left(line.indexOf('\n')).trimmed() : QByteArray();
}

// Waits for the child to end, up to the time given; true when it has.
bool Reap(pid_t pid, int timeoutMs)
{
    const double deadline = NowMs() + timeoutMs;
    for (;;) {
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            return true;
        }
        if (NowMs() > deadline) {
            return false;
        }
        usleep(2000);
    }
}

} // namespace

PrivateXServer::PrivateXServer(int width, int height)
{
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    // -displayfd: the server picks a free display and writes its number there. The
    // write end is handed over as descriptor 3, without close-on-exec.
    const std::string screen = std::to_string(width) + 'x' + std::to_string(height) + "x24";
    std::vector<std::string> words{"Xvfb", "-displayfd", "3",   "-screen", "0",
                                   screen, "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fds[1] == 3) {
        // dup2 onto itself would keep close-on-exec.
        fcntl(fds[1], F_SETFD, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        pid_ = -1;
        close(fds[0]);
        return;
    }
    const QByteArray number = ReadLine(fds[0], kStartMs);
    close(fds[0]);
    if (number.isEmpty()) {
        stop();
        return;
    }
    display_ = QLatin1Char(':') + QString::fromLatin1(number);
}

PrivateXServer::~PrivateXServer()
{
    stop();
}

void PrivateXServer::stop()
{
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    if (!Reap(pid_, kStopMs)) {
        kill(pid_, SIGKILL);
        Reap(pid_, kStopMs);
    }
    pid_ = -1;
    display_.clear();
}

} // namespace testing
