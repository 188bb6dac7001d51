// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "book/entrymarks.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QListWidgetItem>
#include <QObject>
#include <QPointer>
#include <QSet>

class BookEntries;
class BookOwner;
class BookThumbnails;
class ElasticPanel;
class BookMarks;
class QListWidget;
class QPoint;

// An entry of List1. Its marks, tooltip and accessible description are asked of the
// book's marks each time: a list item's data set anew has the list lay out all its rows
// again, which a book of a thousand entries whose files are being looked at cannot afford.
class MarkedItem : public QListWidgetItem
{
public:
    MarkedItem(const QString& title, const BookMarks* marks);
    QVariant data(int role) const override;

private:
    QPointer<const BookMarks> marks_;
};

// The marks of the movie book's entries, shown on List1's items (row n is entry n): what
// the player keeps of each file (watched, where it was left, its length), heard again
// whenever that changes, and whether the file is there. That is asked of the file
// system off the GUI thread, one stat per entry, when the book loads and whenever it
// comes to the front again; a stat that has not answered in kPatienceMs marks its entry
// "not reachable" and the look goes on, so a dead mount never freezes the book. Its
// context menu and W mark an entry watched or not; the menu also shows the file's folder.
// The tooltip shows the entry's thumbnail, looked for (and made) as it is pointed at or
// selected.
class BookMarks : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPatienceMs = 2000;
    // Stats asked at once: a few dead paths do not hold up the others.
    static constexpr int kLooksAtOnce = 4;

    // `owner` may be nullptr (a book alone): then only the files' presence is marked.
    BookMarks(QWidget* book, QListWidget* list, ElasticPanel* statusLine, const BookEntries& entries,
              BookOwner* owner);

    // Looks at every entry's file again, unless a look is under way.
    void lookAtFiles();
    // What the last look said of the file; Unknown before it answered.
    FilePresence presence(const QByteArray& path) const
    {
        return presence_.value(path, FilePresence::Unknown);
    }
    // The last look found the file missing, or it did not answer.
    bool isAbsent(const QByteArray& path) const
    {
        const FilePresence told = presence(path);
        return told == FilePresence::Missing || told == FilePresence::NotReachable;
    }
    // Sets the entry's watched mark to the other state, through the player.
    void toggleWatched(int row);
    // What the item of this row shows for one of the marks' roles (entrymarks.h), its
    // tooltip or its accessible description; an invalid value for any other role.
    QVariant markData(int row, int role) const;

    // Tests stand in for the file system here; an empty one restores the stat.
    static void setLookForTests(PresenceLook look);

Q_SIGNALS:
    // A file's presence has been told (tests wait for it).
    void looked(const QByteArray& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BookClipState stateOf(int row) const;
    void refresh();
    void refreshRow(int row);
    void lookNext();
    void showMenu(const QPoint& at);
    void showStory(int row);
    void showFolder(const QByteArray& path);
    void wantPicture(int row);
    void pictureKnown(const QByteArray& path);

    QWidget* book_;
    QListWidget* list_;
    ElasticPanel* statusLine_;
    const BookEntries& entries_;
    BookOwner* owner_;
    BookThumbnails* thumbnails_;
    QHash<QByteArray, FilePresence> presence_;
    QList<QByteArray> waiting_;
    QSet<QByteArray> asked_;
    int looking_ = 0;
};
