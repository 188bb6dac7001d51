#include "controls/videoengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {

VideoEngineFactory& FactoryOverride()
{
    static VideoEngineFactory factory;
    return factory;
}

using CreateFunction = VideoEngine* (*)(VideoEngineListener*, QString*);

// Loads the engine module from beside the executable, once; it stays loaded.
CreateFunction LoadEngineModule(QString* error)
{
    static CreateFunction create = nullptr;
    static QString loadError;
    static bool tried = false;
    if (!tried) {
        tried = true;
        QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(FLICKBIN_ENGINE_NAME)));
        create = reinterpret_cast<CreateFunction>(library.resolve("flickbin_create_video_engine"));
        if (create == nullptr) {
            loadError = library.errorString();
        }
    }
    if (create == nullptr) {
        *error = loadError;
    }
    return create;
}

} // namespace

void SetVideoEngineFactory(VideoEngineFactory factory)
{
    FactoryOverride() = std::move(factory);
}

std::unique_ptr<VideoEngine> CreateVideoEngine(VideoEngineListener* listener, QString* error)
{
    if (FactoryOverride()) {
        return FactoryOverride()(listener);
    }
    const CreateFunction create = LoadEngineModule(error);
    if (create == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<VideoEngine>(create(listener, error));
}
