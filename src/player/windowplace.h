// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// Where the player window's frame goes, in the screen's available area, so that the
// movie book's frame does not cover it: nowhere else when the centred frame is clear of
// the book; centred in the room below the book, else above it, when that room holds
// the whole frame. Nothing when neither does, or there is no book (an empty frame):
// the player is centred then as ever.
std::optional<QPoint> PlaceClearOfBook(QRect available, QSize frame, QRect book);
