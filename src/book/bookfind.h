// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QStringList>

class ElasticPanel;
class QLineEdit;
class QListWidget;
class QShortcut;
class QWidget;

// The movie book's find line. Ctrl+F, or "/" typed where it types no text, opens it in
// the band of the status line under the list; each character typed selects the next
// entry whose title contains the text (TitleContains), Enter or F3 the next one after
// that, and Escape closes it and gives the focus back to where it was. Nothing in the
// list is hidden or moved; a letter typed in the list still goes to the list's own search.
class BookFind : public QObject
{
    Q_OBJECT

public:
    // The line lies in `panel`'s caption band, as wide as `list`, whose entries it finds;
    // the keys are `window`'s.
    BookFind(ElasticPanel* panel, QListWidget* list, QWidget* window);

    QLineEdit* line() const { return line_; }
    bool isOpen() const;
    void open();
    void close();
    // Selects the next entry after the current one that holds the text, round again
    // from the top.
    void findNext();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Selects the first entry from `from` on that holds the text.
    void findFrom(int from);
    // Lies in the band, as it is with the line hidden.
    void place();
    const QStringList& foldedTitles();

    ElasticPanel* panel_;
    QListWidget* list_;
    QWidget* window_;
    QLineEdit* line_;
    QShortcut* next_;
    QPalette found_;
    QPalette notFound_;
    QPointer<QWidget> focusBefore_;
    // The titles as the rule compares them, made again after the list changes.
    QStringList folded_;
    bool foldedStale_ = true;
};
