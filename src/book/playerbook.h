// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The contract between the player window and the movie book, declared with the book,
// below the player, so that the book never includes the player: the player hands
// itself to the book it opens as the book's owner, and reads the book's selection
// through BookSelection.

#include <functional>

#include <QByteArray>
#include <QList>

class QColor;
class QObject;
class QString;
class QTimer;
class QWidget;

// What the player keeps of a file, as the book shows it.
struct BookClipState
{
    // Played past most of its length or to its end, until the viewer clears it.
    bool watched = false;
    // Where it was left, in seconds; 0 for none.
    double place = 0.0;
    // In seconds; 0 while not known (it is learned as the file plays).
    double length = 0.0;
};

// What the movie book needs of the player window that opened it.
class BookOwner
{
public:
    virtual ~BookOwner() = default;
    // The player window: the book's messages sit over it and the book opens on its screen.
    virtual QWidget* ownerWindow() = 0;
    // The colour of the player's panel (VSElastic1), which the book copies as it loads.
    virtual QColor panelColour() const = 0;
    // The player's play timer (daemon): the book starts it to have its selected entry
    // played; the player reads the selection when it fires.
    virtual QTimer* playTimer() const = 0;
    // What is kept of the file of these bytes.
    virtual BookClipState clipState(const QByteArray& file) const = 0;
    // The viewer's mark; not watched also forgets where the file was left.
    virtual void markWatched(const QByteArray& file, bool watched) = 0;
    // Calls `changed` (on the GUI thread, while `context` stands) whenever what is kept
    // of some file may have changed: the book stays open while a film plays from it.
    virtual void watchClipStates(QObject* context, std::function<void()> changed) = 0;
};

// What the player needs of the movie book while it is open.
class BookSelection
{
public:
    virtual ~BookSelection() = default;
    // The position of the selected entry in the book's list (List1), -1 when none.
    virtual int selectedPosition() const = 0;
    // The selected entry's title as the list shows it; empty when none is selected.
    virtual QString selectedTitle() const = 0;
    // How many entries the list holds, and selects the one at this position.
    virtual int entryCount() const = 0;
    virtual void selectPosition(int position) = 0;
    // The entries' paths by position, empty for one whose file the book found missing
    // or not reachable: a film played from the book steps over those.
    virtual QList<QByteArray> playablePaths() const = 0;
};
