// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The program's logging categories, one per part of it, so that a user can turn one
// part's messages on or off (QT_LOGGING_RULES="flickbin.handover.info=false"). Each
// tells warnings and notes, and debug messages only when turned on. The video engine's
// category, "flickbin.video", lives with the engine module, which sees none of this layer.

#include <QLoggingCategory>

// A second start's file handed to the running copy, and the socket it comes through.
Q_DECLARE_LOGGING_CATEGORY(lcHandOver)
// The movie book: its file, printing.
Q_DECLARE_LOGGING_CATEGORY(lcBook)
// What the user is told while no window can show it: before the message boxes are
// installed, or in a program without windows.
Q_DECLARE_LOGGING_CATEGORY(lcMessages)
