#include "chooser/filelist.h"

#include "app/paths.h"
#include "chooser/filepattern.h"
#include "chooser/folders.h"

#include <QKeyEvent>

namespace {

constexpr int kNameRole = Qt::UserRole;

} // namespace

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

QByteArray FileList::nameOf(const QListWidgetItem* line)
{
    return line != nullptr ? line->data(kNameRole).toByteArray() : QByteArray();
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
    const FilePattern pattern(pattern_);
    for (qsizetype i = 0; i < names_.size(); ++i) {
        const QByteArray& name = names_.at(i);
        const QString& shown = shownNames_.at(i);
        if (pattern.matches(shown)) {
            // Given its data before it joins the list: data set on a listed item makes
            // the list look for the item's row, line by line.
            auto* line = new QListWidgetItem(shown);
            line->setData(kNameRole, name);
            addItem(line);
        }
    }
    setUpdatesEnabled(true);
}
