// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <thread>

// A second start given a file hands it to the copy that runs on the same files, over a
// local socket that only this user can reach. Both ends are this program:
//
//   second start: the file name's length (4 bytes, big-endian) and its bytes
//   running copy: "heard" (or "closing", and the talk ends)
//   second start: "still here", sent only once it has read that answer
//   running copy: "taken" or "closing"
//
// The file is opened only once "taken" has gone out to a caller that confirmed it is
// still there, so a second start that gave up waiting (and told the user so) never has
// its file opened later; and a copy that has begun to close never takes one it would
// lose. The running copy answers from a thread of its own, so a second start is
// answered even while the windows are busy. Plain sockets: Qt's network module and the
// libraries it brings cost the start of every copy more than a millisecond for this
// one message.

// The socket of the copy that runs on the files of `folder`: named from the same key as
// the single-instance lock, in a folder of this user's own; empty when no such folder
// can be had.
QString HandOverSocketName(const QString& folder);

// Listens in the running copy and reports each file handed over, on the thread that
// made it. Only callers of this user are heard.
class HandOverServer : public QObject
{
    Q_OBJECT

public:
    explicit HandOverServer(QObject* parent = nullptr);
    ~HandOverServer() override;

    // Starts listening; a socket left by a copy that died is taken over (the caller
    // holds the single-instance lock, so no live copy listens there).
    bool listen(const QString& name);

    // Shutdown has begun: from now on every second start is told "closing", so that it
    // waits for this copy to end and starts by itself. A file already taken but not yet
    // reported is handed to a new start of the program, which does the same. Safe from
    // any thread; there is no way back.
    void refuseFromNow();

    // Calls refuseFromNow() as soon as `window` is asked to close, before it handles
    // that itself (its close may wait on the user, and ends the program).
    void refuseFromClose(QObject* window) { window->installEventFilter(this); }

    // The program that refuseFromNow() starts for such a file: this executable unless
    // set. Set before listen().
    void setProgramForLateFiles(const QByteArray& executable) { lateProgram_ = executable; }

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void fileReceived(const QByteArray& path);

private:
    void close();
    // The worker: accepts, reads and answers until woken through wake_.
    void serve();
    // The caller confirmed it is still there: answers it, and takes the file unless
    // shutdown has begun.
    bool decide(int caller, const QByteArray& path);
    void reportTaken();

    int listening_ = -1;
    int wake_[2] = {-1, -1};
    QByteArray path_;
    QByteArray lateProgram_;
    std::thread worker_;
    // Between the worker and whoever begins the shutdown.
    std::mutex mutex_;
    bool refusing_ = false;
    QList<QByteArray> taken_;
};

enum class HandOver {
    // The running copy took the file and will open it.
    Taken,
    // The running copy is closing and took nothing.
    Closing,
    // No copy of this user listens, or it did not answer in time: nothing is opened.
    NotTaken,
};

// Hands the file to the copy listening on `name`, waiting up to the time for it to
// listen (it may hold the lock and still be starting) and to answer.
HandOver HandOverToRunningCopy(const QString& name, const QByteArray& path, int timeoutMs = 3000);

// What a second start does with its file when it is not the only copy: hands it over,
// and when the running copy is closing, waits up to `closingPatienceMs` for it to end
// (its single-instance lock claimed by this process, Instances().claim()), then lets
// this start go on and open the file itself; a copy that took over meanwhile is handed
// the file instead. Taken means this start has nothing more to do. The wait ends early
// once `givenUp` says so (the start has been told to end).
HandOver HandOverOrAwaitEnd(const QString& name, const QByteArray& path, int closingPatienceMs = 20000,
                            const std::function<bool()>& givenUp = {});
