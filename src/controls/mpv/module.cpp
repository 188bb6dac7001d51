// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The engine module's one way in: what it offers, at the interface version it was
// built for.

#include "controls/mpv/mpvengine.h"
#include "controls/mpv/mpvoptions.h"
#include "controls/mpv/mpvpreview.h"

#include <mpv/client.h>

#include <QString>

#include <memory>

namespace {

VideoEngine* CreateEngine(VideoEngineListener* listener, QString* error)
{
    auto engine = std::make_unique<MpvEngine>(listener);
    if (!engine->initialise(error)) {
        return nullptr;
    }
    return engine.release();
}

VideoPreviewEngine* CreatePreview(VideoPreviewListener* listener, QString* /*error*/)
{
    // libmpv starts on the preview's own thread; one that does not start gives no pictures.
    return new MpvPreview(listener);
}

QString LibraryVersion()
{
    const unsigned long api = mpv_client_api_version();
    const QString apiText = QStringLiteral("%1.%2").arg(api >> 16).arg(api & 0xffff);
    QString release;
    if (mpv_handle* handle = CreateCore()) {
        // The version is known once the core has started; it starts on nothing of the
        // user's, or not at all.
        QString error;
        if (SetEngineOptions(handle, VersionQueryOptions(), &error) && mpv_initialize(handle) >= 0) {
            if (char* text = mpv_get_property_string(handle, "mpv-version")) {
                release = QString::fromUtf8(text);
                mpv_free(text);
            }
        }
        mpv_terminate_destroy(handle);
    }
    // "mpv-version" reads "mpv 0.35.1"; the library is libmpv.
    if (release.startsWith(QLatin1String("mpv "))) {
        release = release.mid(4);
    }
    if (release.isEmpty()) {
        return QStringLiteral("libmpv (client API %1)").arg(apiText);
    }
    return QStringLiteral("libmpv %1 (client API %2)").arg(release, apiText);
}

constexpr VideoEngineModuleInterface kModule{kVideoEngineInterfaceVersion, &CreateEngine, &LibraryVersion,
                                             &CreatePreview};

} // namespace

extern "C" Q_DECL_EXPORT const VideoEngineModuleInterface* flickbin_video_engine_module()
{
    return &kModule;
}
