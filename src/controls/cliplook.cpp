#include "controls/cliplook.h"

#include "controls/subtitlefiles.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

#include <sys/stat.h>

QString ClipLook::problem() const
{
    switch (kind) {
    case Kind::Playable: return {};
    case Kind::Missing: return QStringLiteral("The file does not exist.");
    case Kind::NotAFile: return QStringLiteral("This is not a file that can be played.");
    case Kind::NoAnswer:
        return QStringLiteral(
            "The file does not answer: the disk or the network share that holds it may be gone.");
    }
    return {};
}

ClipLook LookAtClip(const QByteArray& path)
{
    // Asked of the bytes themselves: a name that is not valid in the locale's encoding
    // would not survive a round trip through QString.
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0) {
        return {ClipLook::Kind::Missing, {}};
    }
    if (!S_ISREG(status.st_mode)) {
        return {ClipLook::Kind::NotAFile, {}};
    }
    return {ClipLook::Kind::Playable, SubtitleFilesBeside(path)};
}

void LookAtClipLater(QObject* receiver, const QByteArray& path, int patienceMs,
                     std::function<void(const ClipLook&)> answered, ClipLooker look)
{
    struct Pending
    {
        std::atomic<bool> answered{false};
        QPointer<QObject> receiver;
        std::function<void(const ClipLook&)> answer;
    };
    auto pending = std::make_shared<Pending>();
    pending->receiver = receiver;
    pending->answer = std::move(answered);
    // Whichever comes first answers: the look, or the end of the wait.
    QTimer::singleShot(patienceMs, receiver, [pending] {
        if (!pending->answered.exchange(true)) {
            pending->answer({ClipLook::Kind::NoAnswer, {}});
        }
    });
    std::thread([pending, path, look = std::move(look)] {
        const ClipLook seen = look(path);
        // The receiver is only looked at on its own thread; the application object
        // outlives every window.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pending, seen] {
                if (pending->receiver != nullptr && !pending->answered.exchange(true)) {
                    pending->answer(seen);
                }
            },
            Qt::QueuedConnection);
    }).detach();
}
