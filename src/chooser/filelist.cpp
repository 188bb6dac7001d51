#include "chooser/filelist.h"

#include "chooser/filepattern.h"
#include "chooser/folders.h"

FileList::FileList(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the view lay out tens of thousands of lines without measuring each one.
    setUniformItemSizes(true);
}

void FileList::setPath(const QString& path)
{
    path_ = path;
    refresh();
}

void FileList::refresh()
{
    names_ = FolderFiles(path_);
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

QString FileList::selectedName() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void FileList::fill()
{
    setUpdatesEnabled(false);
    clear();
    addItems(MatchingNames(names_, pattern_));
    setUpdatesEnabled(true);
}
