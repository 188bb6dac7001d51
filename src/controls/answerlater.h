#pragma once

// Work that may take long, or never end (a path on a disk or share that has gone), done
// on a thread of its own while the window goes on.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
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
