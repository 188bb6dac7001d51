// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/videoengine.h"

#include "base/modules.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImageReader>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <future>
#include <mutex>

namespace {

VideoEngineFactory& FactoryOverride()
{
    static VideoEngineFactory factory;
    return factory;
}

VideoPreviewFactory& PreviewOverride()
{
    static VideoPreviewFactory factory;
    return factory;
}

std::mutex& LoadingMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_future<VideoEngineModule>& Loading()
{
    static std::shared_future<VideoEngineModule> loading;
    return loading;
}

// Starts the load once, on a thread of its own or, when nobody started it before it
// is needed, right here.
std::shared_future<VideoEngineModule> StartLoading(std::launch policy)
{
    const std::lock_guard lock(LoadingMutex());
    if (!Loading().valid()) {
        const QString path = ProgramModulePath(QStringLiteral(FLICKBIN_ENGINE_NAME));
        Loading() = std::async(policy, LoadVideoEngineModule, path).share();
        if (policy == std::launch::async) {
            // The loading thread uses Qt's library registry: it must be done before the
            // application object, and the statics behind it, go away.
            qAddPostRoutine([] { Loading().wait(); });
        }
    }
    return Loading();
}

// The module the program loads from beside the executable, loaded once.
VideoEngineModule ProgramModule()
{
    // Waits for a load still running in the background.
    return StartLoading(std::launch::deferred).get();
}

} // namespace

VideoEngineModule LoadVideoEngineModule(const QString& path)
{
    VideoEngineModule module;
    module.interface = LoadModule<VideoEngineModuleInterface>(
        path, kVideoEngineModuleEntry, kVideoEngineInterfaceVersion,
        {QStringLiteral("a video engine module"), QStringLiteral("a video engine"),
         QStringLiteral("install the engine that came with it")},
        &module.error);
    return module;
}

void SetVideoEngineFactory(VideoEngineFactory factory)
{
    FactoryOverride() = std::move(factory);
}

void PreloadVideoEngine()
{
    if (FactoryOverride() || QCoreApplication::instance() == nullptr) {
        return;
    }
    static bool warmed = false;
    if (!warmed) {
        warmed = true;
        // The engine's libraries hold the dynamic linker's lock for as long as they
        // load. The first icon a window reads loads Qt's image format plugins, which
        // would wait for that lock: they are loaded here, before, in a few milliseconds.
        static_cast<void>(QImageReader::supportedImageFormats());
    }
    StartLoading(std::launch::async);
}

namespace {

// Waits for a window to be exposed, other than the one that asked, and starts the load
// once it has been painted; or after a while when none comes.
class PreloadOnceShown final : public QObject
{
public:
    PreloadOnceShown(const QWidget* asking, QObject* parent)
        : QObject(parent)
        , asking_(asking != nullptr ? asking->window()->windowHandle() : nullptr)
    {
        QTimer::singleShot(kPatienceMs, this, &PreloadOnceShown::start);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched != asking_.data() && qobject_cast<QWindow*>(watched)) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Queued: the window is painted as the expose is handled, before this runs.
            QMetaObject::invokeMethod(this, &PreloadOnceShown::start, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static constexpr int kPatienceMs = 1000;

    void start()
    {
        PreloadVideoEngine();
        deleteLater();
    }

    QPointer<QWindow> asking_;
};

} // namespace

void PreloadVideoEngineOnceShown(const QWidget* asking)
{
    if (FactoryOverride() || QCoreApplication::instance() == nullptr || Loading().valid()) {
        return;
    }
    static QPointer<PreloadOnceShown> waiting;
    if (waiting == nullptr) {
        waiting = new PreloadOnceShown(asking, QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(waiting);
    }
}

std::unique_ptr<VideoEngine> CreateVideoEngine(VideoEngineListener* listener, QString* error)
{
    if (FactoryOverride()) {
        return FactoryOverride()(listener);
    }
    const VideoEngineModule module = ProgramModule();
    if (module.interface == nullptr) {
        *error = module.error;
        return nullptr;
    }
    return std::unique_ptr<VideoEngine>(module.interface->create(listener, error));
}

void SetVideoPreviewFactory(VideoPreviewFactory factory)
{
    PreviewOverride() = std::move(factory);
}

std::unique_ptr<VideoPreviewEngine> CreateVideoPreviewEngine(VideoPreviewListener* listener, QString* error)
{
    if (PreviewOverride()) {
        return PreviewOverride()(listener);
    }
    // A test's engine plays no real file to take pictures of.
    if (FactoryOverride()) {
        return nullptr;
    }
    const VideoEngineModule module = ProgramModule();
    if (module.interface == nullptr || module.interface->createPreview == nullptr) {
        *error = module.error;
        return nullptr;
    }
    return std::unique_ptr<VideoPreviewEngine>(module.interface->createPreview(listener, error));
}

QString VideoEngineVersion(QString* error)
{
    const VideoEngineModule module = ProgramModule();
    if (module.interface == nullptr) {
        *error = module.error;
        return {};
    }
    return module.interface->libraryVersion();
}
