// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "chooser/folderlist.h"

#include "chooser/folders.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndentPixels = 8;

// Indents each line by its depth, as a directory tree is drawn.
class IndentingDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += index.data(kDepthRole).toInt() * kIndentPixels;
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->rect.setLeft(option->rect.left() + index.data(kDepthRole).toInt() * kIndentPixels);
    }
};

} // namespace

FolderList::FolderList(QWidget* parent)
    : QListWidget(parent)
{
    setItemDelegate(new IndentingDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Q_EMIT entryClicked(item->data(kPathRole).toByteArray()); });
}

bool FolderList::setNativePath(const QByteArray& path)
{
    const QByteArray clean = CleanFolderPath(path);
    if (!CanOpenFolder(clean)) {
        return false;
    }
    const bool changed = clean != path_;
    rebuild(clean);
    if (changed) {
        Q_EMIT pathChanged(this->path());
    }
    return true;
}

void FolderList::refresh()
{
    if (CanOpenFolder(path_)) {
        rebuild(path_);
        return;
    }
    const QByteArray nearest = NearestOpenableFolder(path_);
    if (!nearest.isEmpty()) {
        setNativePath(nearest);
    }
}

QByteArray FolderList::highlightedNativePath() const
{
    const QListWidgetItem* item = currentItem();
    return item != nullptr ? item->data(kPathRole).toByteArray() : QByteArray();
}

QByteArray FolderList::entryNativePath(int row) const
{
    const QListWidgetItem* entry = item(row);
    return entry != nullptr ? entry->data(kPathRole).toByteArray() : QByteArray();
}

void FolderList::setShowsDotNames(bool shows)
{
    if (shows == showsDotNames_) {
        return;
    }
    showsDotNames_ = shows;
    if (!path_.isEmpty()) {
        // The folder is not read again: a pattern typed only changes which lines show.
        fill();
    }
}

void FolderList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click of a double-click has already opened the folder and the lines
    // have changed under the pointer: the second must not open whatever is there now.
    event->accept();
}

void FolderList::rebuild(const QByteArray& path)
{
    path_ = path;
    subfolders_ = Subfolders(path);
    fill();
}

void FolderList::fill()
{
    // Looked up once: the style finds them through the icon theme every time it is asked.
    if (openIcon_.isNull()) {
        openIcon_ = style()->standardIcon(QStyle::SP_DirOpenIcon);
        closedIcon_ = style()->standardIcon(QStyle::SP_DirClosedIcon);
    }
    setUpdatesEnabled(false);
    clear();
    openRow_ = -1;
    QList<QByteArray> subfolders = subfolders_;
    if (!showsDotNames_) {
        subfolders.removeIf([](const QByteArray& name) { return name.startsWith('.'); });
    }
    const QList<FolderEntry> entries = FolderListEntries(path_, subfolders);
    for (const FolderEntry& entry : entries) {
        // Given its data before it joins the list, which would otherwise look for its row.
        auto* line = new QListWidgetItem(entry.kind == FolderEntry::Kind::Subfolder ? closedIcon_ : openIcon_,
                                         entry.name);
        line->setData(kPathRole, entry.path);
        line->setData(kDepthRole, entry.depth);
        addItem(line);
        if (entry.kind == FolderEntry::Kind::Open) {
            openRow_ = row(line);
        }
    }
    setCurrentRow(openRow_);
    scrollToItem(currentItem());
    setUpdatesEnabled(true);
}
