// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "player/windowplace.h"

#include "ui/windowservices.h"

#include <QtGlobal>

// Tries the room below the book and then above it when the centred frame would touch the book,
// moving the frame only up or down.
std::optional<QPoint> PlaceClearOfBook(QRect available, QSize frame, QRect book)
{
    const QRect centred(available.topLeft() + CenteredPosition(available.size(), frame), frame);
    if (book.isEmpty() || !centred.intersects(book) || frame.width() > available.width()) {
        return std::nullopt;
    }
    struct Room
    {
        int top;
        int bottom;
    };
    // Bottom edges are inclusive: with rows 0 to 999 available and a book on 300 to 599, the room
    // below is 600 to 999, just enough for a frame 400 high.
    for (const Room room : {Room{qMax(available.top(), book.bottom() + 1), available.bottom()},
                            Room{available.top(), qMin(available.bottom(), book.top() - 1)}}) {
        const int height = room.bottom - room.top + 1;
        if (height >= frame.height()) {
            return QPoint(centred.left(), room.top + (height - frame.height()) / 2);
        }
    }
    return std::nullopt;
}
