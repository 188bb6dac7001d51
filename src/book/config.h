// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "book/bookentries.h"
#include "book/playerbook.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>

class BookMarks;
class ContextHelp;
class ElasticPanel;
class QLineEdit;
class QListWidget;
class ToolButton;

// The movie book: the catalogue of titles and their video files, kept in "movies.txt"
// in the folder chosen at start-up (the program folder, or the user's own data folder).
// It loads when created, saves after every change and, when
// something is not saved yet, as it closes; it deletes itself when closed.
class config : public QWidget, public BookSelection
{
    Q_OBJECT

public:
    // The owner is the player window that opens the book; nullptr for a book alone.
    explicit config(BookOwner* owner);
    ~config() override;

    // The list of titles; the player reads its selection when its play timer fires.
    QListWidget* List1() const;
    // The index of the selected entry of List1, -1 when no entry is selected. An entry
    // can be current (the keyboard's position) without being selected.
    int selectedIndex() const;
    int selectedPosition() const override { return selectedIndex(); }
    QString selectedTitle() const override;
    int entryCount() const override;
    void selectPosition(int position) override;
    QList<QByteArray> playablePaths() const override;

    // The catalogue as it stands: the entries of List1 with their paths, then those
    // kept beyond the book's capacity.
    QList<MovieEntry> entries() const { return entries_.all(); }

    // The panel under the tool row holding the title box and the list; its caption is
    // the status line.
    ElasticPanel* VSElastic1() const { return VSElastic1_; }
    // The title box for a new entry.
    QLineEdit* Text1() const { return Text1_; }
    // The entries' marks: watched, where each was left, whether its file is there.
    BookMarks* marks() const { return marks_; }
    // Tool button n of the row (1 view, 2 print, 3 delete, 4 exit, 5 help, 6 bubble help,
    // 7 add).
    ToolButton* CUAToolButton(int number) const
    {
        return CUAToolButtons_.at(static_cast<std::size_t>(number - 1));
    }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadBook();
    void placeOnScreen();
    void arrangeControls();
    void addEntry();
    // Appends the entry to the store, its row to List1 and its path to gMoviePaths.
    void appendEntry(const MovieEntry& entry);
    // gMoviePaths, written from the store: the one place it is written.
    void writePaths() const;
    // A path changed in gMoviePaths since it was written (the program changes none; a
    // tool or a test may) is its entry's from then on, as it always was: taken before
    // every save.
    void takePaths();
    // A book that could not be read takes no change: says why and returns true.
    bool refusedAsReadOnly();
    // Files dropped on List1: each an entry titled with its name, in order, then saved.
    void addDroppedFiles(const QList<QByteArray>& files);
    void deleteEntry();
    void viewEntry();
    void printBook();
    void saveBook();

    BookOwner* owner_;
    // The owner's window; the owner is reached only while it stands.
    QPointer<QWidget> player_;
    QWidget* Panel1_;
    // CUAToolButton1 to 7, in their numbers' order.
    std::array<ToolButton*, 7> CUAToolButtons_;
    ElasticPanel* VSElastic1_;
    QLineEdit* Text1_;
    QListWidget* List1_;
    ContextHelp* WsHelp1_ = nullptr;
    BookMarks* marks_ = nullptr;

    QString listFile_;
    // The entries: List1's row n is entry n of the store.
    BookEntries entries_;
    // The file exists but could not be read (or is not the user's plain file): saving
    // what little was read would lose it, so the book takes no change.
    bool readOnly_ = false;
    QString readOnlyReason_;
    // The last save failed and the user has been told: a save that fails again says nothing.
    bool saveFailing_ = false;
    // Frame margins are known only once the window manager has framed the window.
    bool framed_ = false;
    bool unloaded_ = false;
};
