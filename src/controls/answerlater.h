#pragma once

// Work that may take long, or never end (a path on a disk or share that has gone), done
// on a thread of its own while the window goes on.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Runs `work` on a thread of its own and hands its result to `answered` on the
// receiver's thread; once `patienceMs` have passed without one, `answered` gets
// `fallback` instead. Called at most once, and never after the receiver has gone. Work
// that never returns holds only its own thread.
template <typename Result>
void AnswerLater(QObject* receiver, int patienceMs, std::function<Result()> work, Result fallback,
                 std::function<void(const Result&)> answered)
{
    struct Pending
    {
        std::atomic<bool> done{false};
        QPointer<QObject> receiver;
        std::function<void(const Result&)> answer;
    };
    auto pending = std::make_shared<Pending>();
    pending->receiver = receiver;
    pending->answer = std::move(answered);
    // Whichever comes first answers: the work, or the end of the wait.
    QTimer::singleShot(patienceMs, receiver, [pending, fallback = std::move(fallback)] {
        if (!pending->done.exchange(true)) {
            pending->answer(fallback);
        }
    });
    std::thread([pending, work = std::move(work)] {
        Result result = work();
        // The receiver is only looked at on its own thread; the application object
        // outlives every window.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pending, result = std::move(result)] {
                if (pending->receiver != nullptr && !pending->done.exchange(true)) {
                    pending->answer(result);
                }
            },
            Qt::QueuedConnection);
    }).detach();
}

// A new pool of this many threads for AnswerLaterOn, never destroyed: a pool waits for
// its threads when it goes, and one of them may be held by work that never returns.
QThreadPool& NewPatientPool(int threads);

// Lends `pool` one thread more (`count` 1) or takes it back (-1).
void LendThread(QThreadPool& pool, int count);

// As AnswerLater, on a thread of `pool`, so that many short pieces of work reuse a few
// threads instead of starting one each. Work still running when the patience runs out
// lends the pool a thread until it returns, so that it holds only its own thread.
template <typename Result>
void AnswerLaterOn(QThreadPool& pool, QObject* receiver, int patienceMs, std::function<Result()> work,
                   Result fallback, std::function<void(const Result&)> answered)
{
    enum State : int { kRunning, kFinished, kLent };
    struct Pending
    {
        std::atomic<bool> done{false};
        std::atomic<int> state{kRunning};
        QPointer<QObject> receiver;
        std::function<void(const Result&)> answer;
    };
    auto pending = std::make_shared<Pending>();
    pending->receiver = receiver;
    pending->answer = std::move(answered);
    QTimer::singleShot(patienceMs, receiver, [pending, &pool, fallback = std::move(fallback)] {
        if (!pending->done.exchange(true)) {
            pending->answer(fallback);
        }
        int running = kRunning;
        if (pending->state.compare_exchange_strong(running, kLent)) {
            LendThread(pool, 1);
        }
    });
    pool.start([pending, &pool, work = std::move(work)] {
        Result result = work();
        int running = kRunning;
        if (!pending->state.compare_exchange_strong(running, kFinished)) {
            LendThread(pool, -1);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pending, result = std::move(result)] {
                if (pending->receiver != nullptr && !pending->done.exchange(true)) {
                    pending->answer(result);
                }
            },
            Qt::QueuedConnection);
    });
}
