#include "controls/videoengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <future>
#include <mutex>

namespace {

VideoEngineFactory& FactoryOverride()
{
    static VideoEngineFactory factory;
    return factory;
}

using CreateFunction = VideoEngine* (*)(VideoEngineListener*, QString*);

struct EngineModule
{
    CreateFunction create = nullptr;
    QString error;
};

// Loads the engine module from beside the executable. Loading pulls in libmpv and a
// couple of hundred libraries behind it; the module then stays loaded.
EngineModule LoadModule(const QString& path)
{
    QLibrary library(path);
    EngineModule module;
    module.create = reinterpret_cast<CreateFunction>(library.resolve("flickbin_create_video_engine"));
    if (module.create == nullptr) {
        module.error = library.errorString();
    }
    return module;
}

std::mutex& LoadingMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_future<EngineModule>& Loading()
{
    static std::shared_future<EngineModule> loading;
    return loading;
}

// Starts the load once, on a thread of its own or, when nobody started it before it
// is needed, right here.
std::shared_future<EngineModule> StartLoading(std::launch policy)
{
    const std::lock_guard lock(LoadingMutex());
    if (!Loading().valid()) {
        const QString path =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(FLICKBIN_ENGINE_NAME));
        Loading() = std::async(policy, LoadModule, path).share();
        if (policy == std::launch::async) {
            // The loading thread uses Qt's library registry: it must be done before the
            // application object, and the statics behind it, go away.
            qAddPostRoutine([] { Loading().wait(); });
        }
    }
    return Loading();
}

} // namespace

void SetVideoEngineFactory(VideoEngineFactory factory)
{
    FactoryOverride() = std::move(factory);
}

void PreloadVideoEngine()
{
    if (FactoryOverride() || QCoreApplication::instance() == nullptr) {
        return;
    }
    StartLoading(std::launch::async);
}

std::unique_ptr<VideoEngine> CreateVideoEngine(VideoEngineListener* listener, QString* error)
{
    if (FactoryOverride()) {
        return FactoryOverride()(listener);
    }
    // Waits for a load still running in the background.
    const EngineModule module = StartLoading(std::launch::deferred).get();
    if (module.create == nullptr) {
        *error = module.error;
        return nullptr;
    }
    return std::unique_ptr<VideoEngine>(module.create(listener, error));
}
