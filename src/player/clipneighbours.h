// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

// The files before and after the open clip: the playable files of its folder in
// natural order, or the movie book's entries around it when it was played from there.
// A folder is listed on a thread of its own: one on a disk or share that has gone must
// not hold the window.
class ClipNeighbours : public QObject
{
    Q_OBJECT

public:
    explicit ClipNeighbours(QObject* parent = nullptr);

    // The clip now open, its neighbours in its folder.
    void setClip(const QByteArray& file);
    // The clip now open, at this position of the book's paths; the entries with an
    // empty path (their files missing) are passed over.
    void setClipInBook(const QList<QByteArray>& paths, int position);
    // No clip: no neighbours.
    void clear();

    // The next file (direction 1) or the one before (-1); empty when there is none.
    QByteArray neighbour(int direction) const { return direction > 0 ? next_ : previous_; }
    // Played from the book, the neighbour's position among its entries; -1 otherwise.
    int bookPosition(int direction) const { return direction > 0 ? nextInBook_ : previousInBook_; }

Q_SIGNALS:
    // The neighbours became known, or changed.
    void changed();

private:
    void take(const QByteArray& previous, const QByteArray& next);

    QByteArray previous_;
    QByteArray next_;
    int previousInBook_ = -1;
    int nextInBook_ = -1;
    // Counts the clips asked about: only the latest one's answer counts.
    quint64 asked_ = 0;
};
