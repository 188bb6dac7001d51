// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Work that may take long, or never end (a path on a disk or share that has gone), done
// on a thread of its own while the window goes on.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace answerlater {

// One piece of work's answer: whichever comes first, the work's result or the end of the
// wait, is handed over, once.
template <typename Result> struct Pending
{
    enum State : int { kRunning, kFinished, kLent };
    std::atomic<bool> done{false};
    // Whether the work has returned, or lent its pool a thread because it had not in time.
    std::atomic<int> state{kRunning};
    QPointer<QObject> receiver;
    std::function<void(const Result&)> answer;
};

// Starts the wait: after `patienceMs`, `fallback` is the answer unless the work's came
// first; `waitEnded` is then called whatever the answer was.
template <typename Result>
std::shared_ptr<Pending<Result>> StartWaiting(QObject* receiver, int patienceMs, Result fallback,
                                              std::function<void(const Result&)> answered,
                                              std::function<void(Pending<Result>&)> waitEnded = {})
{
    auto pending = std::make_shared<Pending<Result>>();
    pending->receiver = receiver;
    pending->answer = std::move(answered);
    QTimer::singleShot(patienceMs, receiver,
                       [pending, fallback = std::move(fallback), waitEnded = std::move(waitEnded)] {
                           if (!pending->done.exchange(true)) {
                               pending->answer(fallback);
                           }
                           if (waitEnded) {
                               waitEnded(*pending);
                           }
                       });
    return pending;
}

// Hands the work's result over on the receiver's thread, unless the wait ended first.
// The receiver is only looked at on its own thread; the application object outlives
// every window.
template <typename Result> void Deliver(const std::shared_ptr<Pending<Result>>& pending, Result result)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [pending, result = std::move(result)] {
            if (pending->receiver != nullptr && !pending->done.exchange(true)) {
                pending->answer(result);
            }
        },
        Qt::QueuedConnection);
}

} // namespace answerlater

// Runs `work` on a thread of its own and hands its result to `answered` on the
// receiver's thread; once `patienceMs` have passed without one, `answered` gets
// `fallback` instead. Called at most once, and never after the receiver has gone. Work
// that never returns holds only its own thread.
template <typename Result>
void AnswerLater(QObject* receiver, int patienceMs, std::function<Result()> work, Result fallback,
                 std::function<void(const Result&)> answered)
{
    auto pending =
        answerlater::StartWaiting<Result>(receiver, patienceMs, std::move(fallback), std::move(answered));
    std::thread([pending, work = std::move(work)] { answerlater::Deliver(pending, work()); }).detach();
}

// A few threads that take work in turn, for AnswerLaterOn; made once and never destroyed,
// since one of its threads may be held by work that never returns. Work waits while every
// thread it may run is busy; lend() lets one more run (or, -1, one fewer once it is done).
class PatientPool
{
public:
    explicit PatientPool(int threads)
        : allowed_(threads)
    {
    }
    PatientPool(const PatientPool&) = delete;
    PatientPool& operator=(const PatientPool&) = delete;

    void start(std::function<void()> work);
    void lend(int count);

private:
    // Called with the lock held: a thread more when work waits and none is free.
    void growIfNeeded();
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> waiting_;
    int allowed_;
    int threads_ = 0;
    int idle_ = 0;
};

// A new pool of this many threads, never destroyed.
PatientPool& NewPatientPool(int threads);

// As AnswerLater, on a thread of `pool`, so that many short pieces of work reuse a few
// threads instead of starting one each. Work still running when the patience runs out
// lends the pool a thread until it returns, so that it holds only its own thread.
template <typename Result>
void AnswerLaterOn(PatientPool& pool, QObject* receiver, int patienceMs, std::function<Result()> work,
                   Result fallback, std::function<void(const Result&)> answered)
{
    using Pending = answerlater::Pending<Result>;
    auto pending = answerlater::StartWaiting<Result>(
        receiver, patienceMs, std::move(fallback), std::move(answered), [&pool](Pending& waited) {
            int running = Pending::kRunning;
            if (waited.state.compare_exchange_strong(running, Pending::kLent)) {
                pool.lend(1);
            }
        });
    pool.start([pending, &pool, work = std::move(work)] {
        Result result = work();
        int running = Pending::kRunning;
        if (!pending->state.compare_exchange_strong(running, Pending::kFinished)) {
            pool.lend(-1);
        }
        answerlater::Deliver(pending, std::move(result));
    });
}
