// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The movie book's entries: the one place they are kept. The book's list shows the first
// `shownSlots` of them, row for row; the path table, the file and the print are all made
// from here, so a piece added to an entry is added once.

#include "book/movielist.h"

#include <QByteArray>
#include <QList>

#include <span>

class BookEntries
{
public:
    BookEntries() = default;

    // The entries and the tail of a file as read. The first `shownSlots` entries are the
    // book's; the others, like the tail, are written back as read, after them. What is
    // loaded counts as saved.
    void load(const QList<MovieEntry>& read, const QByteArray& tail, int shownSlots);

    // The shown entries: what the list holds, in order.
    const QList<MovieEntry>& shown() const { return shown_; }
    int count() const { return static_cast<int>(shown_.size()); }
    const MovieEntry& at(int index) const { return shown_.at(index); }
    bool isFull() const { return shown_.size() >= shownSlots_; }

    // Adds an entry after the shown ones; the book must not be full.
    void append(const MovieEntry& entry);
    // Removes shown entry `index`: those after it move up one.
    void remove(int index);

    // The whole catalogue: the shown entries, then those kept beyond them.
    QList<MovieEntry> all() const;
    // The file's content for the catalogue, the tail as read after it.
    QByteArray fileContent() const;

    // The catalogue differs from what the file holds since it was loaded or last saved.
    bool unsaved() const { return all() != saved_; }
    // The file now holds the catalogue.
    void markSaved() { saved_ = all(); }

    // The shown entries' paths, by index, into `paths`; the slots after them are emptied.
    void writePaths(std::span<QByteArray> paths) const;
    // The paths of `paths` as the shown entries' paths, by index: a slot changed since
    // writePaths changes its entry.
    void takePaths(std::span<const QByteArray> paths);

private:
    QList<MovieEntry> shown_;
    // Entries of the file beyond those the book shows: not shown, written back as read.
    QList<MovieEntry> beyond_;
    // What follows the point where reading stopped: not shown, written back as read.
    QByteArray tail_;
    // The catalogue as the file holds it: an unchanged book is never rewritten, so the
    // file keeps its own line ends and its time stamps.
    QList<MovieEntry> saved_;
    qsizetype shownSlots_ = 0;
};
