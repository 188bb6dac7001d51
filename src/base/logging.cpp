// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/logging.h"

Q_LOGGING_CATEGORY(lcHandOver, "flickbin.handover", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBook, "flickbin.book", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMessages, "flickbin.messages", QtInfoMsg)
