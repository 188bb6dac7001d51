// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "chooser/filelist.h"

#include "base/paths.h"
#include "chooser/filepattern.h"
#include "chooser/folders.h"

#include <QKeyEvent>

FileList::FileList(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the view lay out tens of thousands of lines without measuring each one.
    setUniformItemSizes(true);
}

void FileList::setPath(const QByteArray& path)
{
    path_ = path;
    refresh();
}

void FileList::refresh()
{
    names_ = FolderFiles(path_);
    // Decoded once, so that typing a pattern only filters.
    shownNames_.clear();
    shownNames_.reserve(names_.size());
    for (const QByteArray& name : std::as_const(names_)) {
        shownNames_.append(DisplayName(name));
    }
    fill();
}

void FileList::setPattern(const QString& pattern)
{
    if (pattern == pattern_) {
        return;
    }
    pattern_ = pattern;
    fill();
}

QByteArray FileList::selectedName() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QByteArray() : nameOf(selected.first());
}

QByteArray FileList::nameOf(const QListWidgetItem* line) const
{
    const int at = line != nullptr ? row(line) : -1;
    return at >= 0 && at < rowNames_.size() ? rowNames_.at(at) : QByteArray();
}

void FileList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        selectedItems().isEmpty() && count() > 0) {
        setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FileList::fill()
{
    setUpdatesEnabled(false);
    clear();
    rowNames_.clear();
    // The lines go in at once, which tells the view once; each name's bytes are kept
    // line for line beside the list rather than in its items.
    QStringList shown;
    const FilePattern pattern(pattern_);
    for (qsizetype i = 0; i < names_.size(); ++i) {
        if (pattern.matches(shownNames_.at(i))) {
            shown.append(shownNames_.at(i));
            rowNames_.append(names_.at(i));
        }
    }
    addItems(shown);
    setUpdatesEnabled(true);
}
