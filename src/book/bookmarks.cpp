// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "book/bookmarks.h"

#include "base/globals.h"
#include "base/seams.h"
#include "book/bookentries.h"
#include "book/bookthumbnails.h"
#include "book/markdelegate.h"
#include "controls/answerlater.h"
#include "controls/elasticpanel.h"

#include <QAccessible>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEvent>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QToolTip>

namespace {

// Empty unless a test has set it; lookNext() then uses LookAtEntryFile.
PresenceLook& LookForTests()
{
    static PresenceLook look;
    return look;
}

// Serves as both the service's name and its interface's name in showFolder().
const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");

// The folder itself, opened by the desktop's opener, where no file manager shows items.
void OpenFolder(QWidget* window, const QByteArray& path)
{
    // "/films/a.avi" has its last slash at 6 and gives "/films". For "/a.avi" the slash is at 0,
    // and the minimum of 1 keeps "/" instead of an empty folder.
    const QByteArray folder = path.left(qMax(1, static_cast<int>(path.lastIndexOf('/'))));
    QString error;
    if (!Programs().start(QStringLiteral("xdg-open"), {QFile::decodeName(folder)}, &error)) {
        Messages().warning(window, gMessageCaption,
                           QStringLiteral("The folder cannot be shown:\n%1").arg(error));
    }
}

// Assistive technology hears of marks changed on these rows, as it would of item data set.
void TellRowsChanged(QListWidget* list, int first, int last)
{
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleTableModelChangeEvent changed(list, QAccessibleTableModelChangeEvent::DataChanged);
    changed.setFirstRow(first);
    changed.setLastRow(last);
    changed.setFirstColumn(0);
    changed.setLastColumn(0);
    QAccessible::updateAccessibility(&changed);
}

bool IsMarkRole(int role)
{
    // Each role listed here needs its case in markData(). Without one, the item would answer with
    // an invalid value in place of its own data.
    return role == kPresenceRole || role == kWatchedRole || role == kPlayedShareRole ||
           role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole;
}

} // namespace

MarkedItem::MarkedItem(const QString& title, const BookMarks* marks)
    : QListWidgetItem(title)
    , marks_(marks)
{
}

QVariant MarkedItem::data(int role) const
{
    // Outside a list, or once the marks are destroyed, the item answers from its own data. The row
    // is asked anew each time, so the marks stay with the right entry when rows above it go.
    if (IsMarkRole(role) && marks_ != nullptr && listWidget() != nullptr) {
        return marks_->markData(listWidget()->row(this), role);
    }
    return QListWidgetItem::data(role);
}

BookMarks::BookMarks(QWidget* book, QListWidget* list, ElasticPanel* statusLine, const BookEntries& entries,
                     BookOwner* owner)
    : QObject(book)
    , book_(book)
    , list_(list)
    , statusLine_(statusLine)
    , entries_(entries)
    , owner_(owner)
    , thumbnails_(new BookThumbnails(this))
{
    list_->setItemDelegate(new MarkDelegate(list_));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, &BookMarks::showMenu);
    // W on the list; the list's own search by a typed letter does not take it.
    list_->installEventFilter(this);
    connect(list_, &QListWidget::currentRowChanged, this, &BookMarks::showStory);
    // A new entry's file is looked at as it comes; one deleted takes its item along.
    connect(list_->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // Relies on the entry being in entries_ before its row is inserted; a row without
                // an entry is passed over. asked_ keeps a path already queued or being looked at
                // from being queued twice.
                for (int row = first; row <= last && row < entries_.count(); ++row) {
                    const QByteArray& path = entries_.at(row).path;
                    if (!asked_.contains(path)) {
                        asked_.insert(path);
                        waiting_.append(path);
                    }
                }
                lookNext();
            });
    if (owner_ != nullptr) {
        // The callback does not say which clip changed, so all the rows are refreshed.
        owner_->watchClipStates(this, [this] { refresh(); });
    }
    book_->installEventFilter(this);
    // The tooltip's event goes to the list's viewport.
    list_->viewport()->installEventFilter(this);
    connect(thumbnails_, &BookThumbnails::pictureKnown, this, &BookMarks::pictureKnown);
    refresh();
    lookAtFiles();
}

void BookMarks::setLookForTests(PresenceLook look)
{
    LookForTests() = std::move(look);
}

void BookMarks::lookAtFiles()
{
    // A new round starts only when the last one has fully ended, so bringing the window to the
    // front repeatedly does not pile up looks. It also means that asked_ can be cleared without
    // forgetting a look under way.
    if (looking_ > 0 || !waiting_.isEmpty()) {
        return;
    }
    asked_.clear();
    for (const MovieEntry& entry : entries_.shown()) {
        // Presence is kept by path, so entries that share a file share one look.
        if (!asked_.contains(entry.path)) {
            asked_.insert(entry.path);
            waiting_.append(entry.path);
        }
    }
    lookNext();
}

void BookMarks::lookNext()
{
    // Fills the free places, and each answer calls this again to fill its own. With ten paths,
    // four looks start and six wait; every answer then lets the next one begin.
    while (looking_ < kLooksAtOnce && !waiting_.isEmpty()) {
        const QByteArray path = waiting_.takeFirst();
        ++looking_;
        // The test's function is copied here, on the GUI thread, so the pool's thread never reads
        // the shared one while a test replaces it.
        PresenceLook look = LookForTests() ? LookForTests() : PresenceLook(&LookAtEntryFile);
        // A few threads, reused: a big book is thousands of stats of microseconds each.
        static PatientPool& pool = NewPatientPool(kLooksAtOnce);
        // The look runs on the pool's thread and holds only its own copies of the path and the
        // function. The book's members are touched by the answer alone.
        AnswerLaterOn<FilePresence>(
            pool, this, kPatienceMs, [path, look = std::move(look)] { return look(path); },
            FilePresence::NotReachable,
            [this, path](const FilePresence& presence) {
                // The place is freed before lookNext() is called below, or the queue would stall
                // once four looks had ended. Taking the path out of asked_ lets a later entry with
                // the same file be looked at again.
                --looking_;
                asked_.remove(path);
                const FilePresence before = this->presence(path);
                presence_.insert(path, presence);
                // An unchanged presence repaints nothing, so coming back to a large book whose
                // files are all still there costs no redrawing.
                if (presence != before) {
                    // The rows are searched by path, since entries may have been added or deleted
                    // while the look ran, and several may name the same file.
                    for (int row = 0; row < entries_.count() && row < list_->count(); ++row) {
                        if (entries_.at(row).path == path) {
                            refreshRow(row);
                        }
                    }
                }
                // Sent even when the presence is the same as before.
                Q_EMIT looked(path);
                lookNext();
            });
    }
}

bool BookMarks::eventFilter(QObject* watched, QEvent* event)
{
    // Back at the front, the files may have come or gone meanwhile.
    if (watched == book_ && event->type() == QEvent::WindowActivate) {
        lookAtFiles();
    }
    // The type first: the filter also hears the list's own destruction, when it is a
    // list no more.
    if (event->type() == QEvent::ToolTip && watched == list_->viewport()) {
        // The event is not consumed: the list goes on to show its tooltip, and pictureKnown()
        // renews it if the picture comes later. Over empty space the row is -1, which
        // wantPicture() ignores.
        wantPicture(list_->indexAt(static_cast<QHelpEvent*>(event)->pos()).row());
    }
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift, Ctrl and Alt with W are left to others. Caps Lock makes no difference, as key()
        // names the key and not the letter typed.
        if (key->key() == Qt::Key_W && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            const QListWidgetItem* item = list_->currentItem();
            if (item != nullptr && item->isSelected()) {
                toggleWatched(list_->row(item));
            }
            // W is taken even when no entry is selected, so it never falls through to the list's
            // search by letter.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

BookClipState BookMarks::stateOf(int row) const
{
    // The row is not checked here, so callers must pass one that has an entry. Without an owner
    // the state is a default one.
    return owner_ != nullptr ? owner_->clipState(entries_.at(row).path) : BookClipState{};
}

void BookMarks::refresh()
{
    list_->viewport()->update();
    // An empty list has no rows to tell of: the range would run from 0 to -1.
    if (list_->count() > 0) {
        TellRowsChanged(list_, 0, list_->count() - 1);
    }
    showStory(list_->currentRow());
}

void BookMarks::refreshRow(int row)
{
    if (row < 0 || row >= list_->count()) {
        return;
    }
    // The whole viewport: a row's place may wait on a layout not yet done, and the
    // paint draws only the rows in view anyway.
    list_->viewport()->update();
    TellRowsChanged(list_, row, row);
}

QVariant BookMarks::markData(int row, int role) const
{
    // A row that has no entry gets an invalid value, so the list may briefly be longer than the
    // entries.
    if (row < 0 || row >= entries_.count()) {
        return {};
    }
    const QByteArray& path = entries_.at(row).path;
    switch (role) {
    case kPresenceRole: return static_cast<int>(presence(path));
    case kWatchedRole: return stateOf(row).watched;
    case kPlayedShareRole: {
        const BookClipState state = stateOf(row);
        // A negative share means the film was not left part way. Left at 30 of 120 it is 0.25, and
        // a place past the end is held at 1.0. With the length unknown it is 0.0, so the entry
        // still counts as begun.
        return state.place <= 0.0 ? -1.0 : state.length > 0.0 ? qMin(1.0, state.place / state.length) : 0.0;
    }
    case Qt::ToolTipRole:
        return EntryTooltip(EntryStory(path, stateOf(row), presence(path)), thumbnails_->pictureOf(path));
    case Qt::AccessibleDescriptionRole: return MarkWords(stateOf(row), presence(path));
    default: return {};
    }
}

void BookMarks::showStory(int row)
{
    const QListWidgetItem* item = list_->item(row);
    // item() gives nullptr for row -1, so having no current entry ends here. A current but
    // unselected entry leaves the status line as it is.
    if (item == nullptr || row >= entries_.count() || !item->isSelected()) {
        return;
    }
    wantPicture(row);
    const QByteArray& path = entries_.at(row).path;
    // The same story as in the tooltip, put on one line.
    statusLine_->setCaption(EntryStory(path, stateOf(row), presence(path)).join(QStringLiteral(", ")));
}

void BookMarks::toggleWatched(int row)
{
    if (owner_ == nullptr || row < 0 || row >= entries_.count()) {
        return;
    }
    // Nothing is redrawn here: the new mark comes back through the owner's watchClipStates()
    // callback, which refreshes the rows.
    owner_->markWatched(entries_.at(row).path, !stateOf(row).watched);
}

void BookMarks::showMenu(const QPoint& at)
{
    QListWidgetItem* item = list_->itemAt(at);
    if (item == nullptr) {
        return;
    }
    list_->setCurrentItem(item);
    // Being current and being selected are separate states, and both showStory() and the W key ask
    // for both.
    item->setSelected(true);
    const int row = list_->row(item);
    // A copy, because popup() returns at once and the list may change while the menu is open. The
    // actions hold the path and not the row, so they still act on the entry that was clicked.
    const QByteArray path = entries_.at(row).path;
    const BookClipState state = stateOf(row);
    auto* menu = new QMenu(list_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* watched = menu->addAction(QStringLiteral("Mark as watched"));
    QAction* notWatched = menu->addAction(QStringLiteral("Mark as not watched"));
    // Without an owner both actions are disabled, which is what lets their handlers use owner_
    // unchecked.
    watched->setEnabled(owner_ != nullptr && !state.watched);
    // Also offered for a film only begun: one not watched but left at 300 can be marked as not
    // watched.
    notWatched->setEnabled(owner_ != nullptr && (state.watched || state.place > 0.0));
    connect(watched, &QAction::triggered, this, [this, path] { owner_->markWatched(path, true); });
    connect(notWatched, &QAction::triggered, this, [this, path] { owner_->markWatched(path, false); });
    connect(menu->addAction(QStringLiteral("Show the file's folder")), &QAction::triggered, this,
            [this, path] { showFolder(path); });
    // The requested point is in the viewport's coordinates, as itemAt() above also expects, so it
    // is mapped from the viewport and not from the list.
    menu->popup(list_->viewport()->mapToGlobal(at));
}

void BookMarks::showFolder(const QByteArray& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenFolder(book_, path);
        return;
    }
    // The file's own bytes in its address, so that any name reaches the file manager.
    QDBusMessage call =
        QDBusMessage::createMethodCall(kFileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                                       kFileManager, QStringLiteral("ShowItems"));
    call << QStringList{QString::fromLatin1("file://" + path.toPercentEncoding("/"))} << QString();
    // The call does not wait, so the book stays usable while a file manager starts. The watcher is
    // this object's child and goes with it if no answer comes first.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path](QDBusPendingCallWatcher* done) {
        // An error, such as no program offering this service, falls back to opening the folder
        // without pointing out the file.
        if (done->isError()) {
            OpenFolder(book_, path);
        }
        // The watcher is still sending its signal here, so it is deleted later and not at once.
        done->deleteLater();
    });
}

void BookMarks::wantPicture(int row)
{
    if (row >= 0 && row < entries_.count() && row < list_->count()) {
        thumbnails_->want(entries_.at(row).path, stateOf(row).length);
    }
}

void BookMarks::pictureKnown(const QByteArray& path)
{
    // The tooltip up for this entry shows the picture at once.
    const QPoint pointer = list_->viewport()->mapFromGlobal(QCursor::pos());
    const int hovered = list_->indexAt(pointer).row();
    // A tooltip is only renewed, never opened unasked, and only while the pointer is on an entry
    // with this path.
    if (hovered >= 0 && hovered < entries_.count() && entries_.at(hovered).path == path &&
        QToolTip::isVisible()) {
        // toolTip() goes through MarkedItem::data() to markData(), which builds the text anew with
        // the picture. The row's rectangle makes the tooltip close once the pointer leaves that
        // row.
        QToolTip::showText(QCursor::pos(), list_->item(hovered)->toolTip(), list_->viewport(),
                           list_->visualItemRect(list_->item(hovered)));
    }
}
