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

void FolderList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click of a double-click has already opened the folder and the lines
    // have changed under the pointer: the second must not open whatever is there now.
    event->accept();
}

void FolderList::rebuild(const QByteArray& path)
{
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    setUpdatesEnabled(false);
    clear();
    path_ = path;
    openRow_ = -1;
    const QList<FolderEntry> entries = FolderListEntries(path, Subfolders(path));
    for (const FolderEntry& entry : entries) {
        auto* line = new QListWidgetItem(entry.kind == FolderEntry::Kind::Subfolder ? closedIcon : openIcon,
                                         entry.name, this);
        line->setData(kPathRole, entry.path);
        line->setData(kDepthRole, entry.depth);
        if (entry.kind == FolderEntry::Kind::Open) {
            openRow_ = row(line);
        }
    }
    setCurrentRow(openRow_);
    scrollToItem(currentItem());
    setUpdatesEnabled(true);
}
