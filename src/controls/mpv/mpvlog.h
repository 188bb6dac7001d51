// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// libmpv's own messages, in the logging category "flickbin.video": silent unless turned
// on, e.g. QT_LOGGING_RULES="flickbin.video.debug=true".

#include <QLoggingCategory>

struct mpv_event_log_message;

Q_DECLARE_LOGGING_CATEGORY(lcVideo)

// The least severe libmpv message level that the logging category lets through, or
// nullptr when it lets none through.
const char* LogLevelWanted();
void LogMessage(const mpv_event_log_message& message);
