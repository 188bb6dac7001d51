// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "book/bookentries.h"

#include <algorithm>

void BookEntries::load(const QList<MovieEntry>& read, const QByteArray& tail, int shownSlots)
{
    // With 10 slots, a file of 12 entries gives 10 shown and 2 beyond; one of 7 gives 7 shown and
    // none beyond.
    shownSlots_ = shownSlots;
    shown_ = read.mid(0, shownSlots);
    beyond_ = read.size() > shownSlots ? read.mid(shownSlots) : QList<MovieEntry>();
    tail_ = tail;
    saved_ = read;
}

void BookEntries::append(const MovieEntry& entry)
{
    // Checked in debug builds only, so the caller must ask isFull() first.
    Q_ASSERT(!isFull());
    shown_.append(entry);
}

void BookEntries::remove(int index)
{
    // The entries beyond the shown ones do not move up into the freed slot; they stay hidden until
    // the file is loaded again.
    shown_.removeAt(index);
}

QList<MovieEntry> BookEntries::all() const
{
    return beyond_.isEmpty() ? shown_ : shown_ + beyond_;
}

QByteArray BookEntries::fileContent() const
{
    return WriteMovieList(all(), tail_);
}

void BookEntries::takePaths(std::span<const QByteArray> paths)
{
    const std::size_t listed = std::min(paths.size(), static_cast<std::size_t>(shown_.size()));
    for (std::size_t i = 0; i < listed; ++i) {
        const QByteArray& path = paths[i];
        // Comparing through at() first matters: the non-const operator[] detaches a list that
        // shares its data, which an unchanged path need not cost.
        if (path != shown_.at(static_cast<qsizetype>(i)).path) {
            shown_[static_cast<qsizetype>(i)].path = path;
        }
    }
}

void BookEntries::writePaths(std::span<QByteArray> paths) const
{
    const std::size_t listed = std::min(paths.size(), static_cast<std::size_t>(shown_.size()));
    for (std::size_t i = 0; i < listed; ++i) {
        paths[i] = shown_.at(static_cast<qsizetype>(i)).path;
    }
    // Clearing the rest keeps the path of a removed entry from lingering in the table.
    for (std::size_t i = listed; i < paths.size(); ++i) {
        paths[i].clear();
    }
}
