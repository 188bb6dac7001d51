// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/mpv/mpvlog.h"

#include <mpv/client.h>

#include <QString>

Q_LOGGING_CATEGORY(lcVideo, "flickbin.video", QtFatalMsg)

const char* LogLevelWanted()
{
    if (lcVideo().isDebugEnabled()) {
        return "v";
    }
    if (lcVideo().isInfoEnabled()) {
        return "info";
    }
    if (lcVideo().isWarningEnabled()) {
        return "warn";
    }
    if (lcVideo().isCriticalEnabled()) {
        return "error";
    }
    return nullptr;
}

void LogMessage(const mpv_event_log_message& message)
{
    const QString text = QString::fromUtf8(message.text).trimmed();
    const char* prefix = message.prefix;
    switch (message.log_level) {
    case MPV_LOG_LEVEL_FATAL:
    case MPV_LOG_LEVEL_ERROR: qCCritical(lcVideo, "%s: %s", prefix, qUtf8Printable(text)); break;
    case MPV_LOG_LEVEL_WARN: qCWarning(lcVideo, "%s: %s", prefix, qUtf8Printable(text)); break;
    case MPV_LOG_LEVEL_INFO: qCInfo(lcVideo, "%s: %s", prefix, qUtf8Printable(text)); break;
    default: qCDebug(lcVideo, "%s: %s", prefix, qUtf8Printable(text)); break;
    }
}
