// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Stand-ins for an engine module that is not this program's: one built for another
// interface version, and a library without the entry point. Neither makes an engine.

#include "controls/videoengine.h"

#include <QString>

#ifdef STUB_INTERFACE_VERSION

namespace {

QString StubVersion()
{
    return QStringLiteral("stub");
}

constexpr VideoEngineModuleInterface kStub{STUB_INTERFACE_VERSION, nullptr, &StubVersion, nullptr};

} // namespace

extern "C" Q_DECL_EXPORT const VideoEngineModuleInterface* flickbin_video_engine_module()
{
    return &kStub;
}

#else

extern "C" Q_DECL_EXPORT int flickbin_not_an_engine()
{
    return 0;
}

#endif
