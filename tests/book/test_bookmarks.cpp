// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The movie book's marks: what the player keeps of each file shown before the entry's
// title (whose text stays the title), in its tooltip, its accessible description and
// the status line; the look at the files off the GUI thread, a dead path included; and
// the marks the viewer sets through the menu and W.

#include "base/thumbnailcache.h"
#include "book/bookmarks.h"
#include "book/config.h"
#include "book/markdelegate.h"
#include "book/movielist.h"
#include "controls/elasticpanel.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <condition_variable>
#include <mutex>

namespace {

const QString kListFile = QStringLiteral("movies.txt");

// The player as the book sees it: states by path, and the marks asked of it.
class FakeOwner final : public QObject, public BookOwner
{
    Q_OBJECT

public:
    FakeOwner()
        : timer_(new QTimer(this))
    {
    }
    QWidget* ownerWindow() override { return &window_; }
    QColor panelColour() const override { return Qt::darkBlue; }
    QTimer* playTimer() const override { return timer_; }
    BookClipState clipState(const QByteArray& file) const override { return states.value(file); }
    void markWatched(const QByteArray& file, bool watched) override
    {
        marked.append({file, watched});
        states[file].watched = watched;
        if (!watched) {
            states[file].place = 0.0;
        }
        Q_EMIT changed();
    }
    void watchClipStates(QObject* context, std::function<void()> heard) override
    {
        connect(this, &FakeOwner::changed, context, std::move(heard));
    }

    QHash<QByteArray, BookClipState> states;
    QList<std::pair<QByteArray, bool>> marked;

Q_SIGNALS:
    void changed();

private:
    QWidget window_;
    QTimer* timer_;
};

// A stat that never answers for one path until it is let go.
struct HangingLook
{
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;

    void release()
    {
        const std::lock_guard lock(mutex);
        released = true;
        wake.notify_all();
    }
};

// The marks' delegate, counting the rows whose size the list asks: a layout asks them all.
class CountingDelegate final : public MarkDelegate
{
public:
    using MarkDelegate::MarkDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++asked;
        return MarkDelegate::sizeHint(option, index);
    }
    mutable int asked = 0;
};

QString Tip(const config& book, int row)
{
    return book.List1()->item(row)->toolTip();
}

} // namespace

Q_DECLARE_METATYPE(BookClipState)

class BookMarksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void marksTellWhatThePlayerKeeps_data();
    void marksTellWhatThePlayerKeeps();
    void marksFollowThePlayerWhileOpen();
    void movedFileIsMissingOnceTheBookIsBack();
    void deadPathDoesNotFreezeTheBook();
    void marksComingInDoNotLayOutTheListAgain();
    void menuAndWMarkThroughThePlayer();
    void tooltipShowsThePictureOfTheEntryPointedAt();

private:
    config* openBook(const QList<MovieEntry>& entries);

    std::unique_ptr<testing::TempProgramFolder> folder_;
    std::unique_ptr<FakeOwner> owner_;
    std::unique_ptr<QTemporaryDir> videos_;
    QByteArray film_;
};

void BookMarksTest::init()
{
    folder_ = std::make_unique<testing::TempProgramFolder>();
    owner_ = std::make_unique<FakeOwner>();
    videos_ = std::make_unique<QTemporaryDir>();
    film_ = QFile::encodeName(videos_->filePath(QStringLiteral("film.mkv")));
    QFile file(QFile::decodeName(film_));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a film");
}

void BookMarksTest::cleanup()
{
    // Gathered first: a book takes its menus, top-level windows too, along.
    QList<config*> books;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* book = qobject_cast<config*>(window)) {
            books.append(book);
        }
    }
    qDeleteAll(books);
    BookMarks::setLookForTests({});
    owner_.reset();
    folder_.reset();
    videos_.reset();
}

config* BookMarksTest::openBook(const QList<MovieEntry>& entries)
{
    folder_->write(kListFile, WriteMovieList(entries));
    auto* book = new config(owner_.get());
    return book;
}

void BookMarksTest::marksTellWhatThePlayerKeeps_data()
{
    QTest::addColumn<BookClipState>("state");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("story");
    QTest::addColumn<double>("share");
    QTest::newRow("never played") << BookClipState{} << true << QString() << QString() << -1.0;
    QTest::newRow("length known") << BookClipState{false, 0.0, 7080.0} << true << QString()
                                  << QStringLiteral("\nlength 1:58:00") << -1.0;
    QTest::newRow("watched") << BookClipState{true, 0.0, 7080.0} << true << QStringLiteral("watched")
                             << QStringLiteral("\nlength 1:58:00\nwatched") << -1.0;
    QTest::newRow("left part of the way")
        << BookClipState{false, 2530.0, 7080.0} << true << QStringLiteral("in progress, 36 % played")
        << QStringLiteral("\nlength 1:58:00\nleft at 0:42:10 of 1:58:00") << 2530.0 / 7080.0;
    QTest::newRow("left, length not known")
        << BookClipState{false, 70.0, 0.0} << true << QStringLiteral("in progress")
        << QStringLiteral("\nleft at 0:01:10") << 0.0;
    QTest::newRow("missing, watched before")
        << BookClipState{true, 0.0, 60.0} << false << QStringLiteral("the file is missing, watched")
        << QStringLiteral("\nthe file is missing\nlength 0:01:00\nwatched") << -1.0;
}

void BookMarksTest::marksTellWhatThePlayerKeeps()
{
    QFETCH(BookClipState, state);
    QFETCH(bool, present);
    QFETCH(QString, words);
    QFETCH(QString, story);
    QFETCH(double, share);
    const QByteArray path = present ? film_ : QByteArray("/nowhere/film.mkv");
    owner_->states.insert(path, state);
    const QByteArray before = WriteMovieList({{"Film \xc3\xa9", path}});
    config* book = openBook({{"Film \xc3\xa9", path}});
    QSignalSpy looked(book->marks(), &BookMarks::looked);
    QTRY_COMPARE(looked.size(), 1);
    const QListWidgetItem* item = book->List1()->item(0);
    // The title as typed, nothing added to its text.
    QCOMPARE(item->text(), QStringLiteral("Film é"));
    QCOMPARE(item->data(Qt::AccessibleDescriptionRole).toString(), words);
    QCOMPARE(item->toolTip(), QFile::decodeName(path) + story);
    QCOMPARE(item->data(kWatchedRole).toBool(), state.watched);
    QCOMPARE(item->data(kPlayedShareRole).toDouble(), share);
    QCOMPARE(static_cast<FilePresence>(item->data(kPresenceRole).toInt()),
             present ? FilePresence::Present : FilePresence::Missing);
    // Selected by keys, the status line tells the same.
    book->show();
    book->List1()->setFocus();
    QTest::keyClick(book->List1(), Qt::Key_Down);
    QCOMPARE(book->VSElastic1()->caption(), QString(QFile::decodeName(path) + story).replace('\n', ", "));
    delete book;
    QCOMPARE(folder_->read(kListFile), before);
}

void BookMarksTest::marksFollowThePlayerWhileOpen()
{
    config* book = openBook({{"One", film_}, {"Two", "/m/two.mkv"}});
    QVERIFY(!book->List1()->item(0)->data(kWatchedRole).toBool());
    // A film played from the open book reaches its end.
    owner_->states.insert(film_, {true, 0.0, 30.0});
    Q_EMIT owner_->changed();
    QVERIFY(book->List1()->item(0)->data(kWatchedRole).toBool());
    QVERIFY(Tip(*book, 0).endsWith(QStringLiteral("\nwatched")));
    QCOMPARE(book->List1()->item(1)->data(kPlayedShareRole).toDouble(), -1.0);
    // The marks are drawn before the title: the watched row's square has ink, the
    // other's none.
    book->resize(600, book->height());
    book->show();
    const QImage shot = book->List1()->viewport()->grab().toImage();
    const auto inked = [&shot, book](int row) {
        const QRect rect = book->List1()->visualItemRect(book->List1()->item(row));
        const QRgb ground = shot.pixel(rect.left() + rect.height() + 200, rect.center().y());
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x < rect.left() + rect.height() - 2; ++x) {
                count += shot.pixel(x, y) != ground ? 1 : 0;
            }
        }
        return count;
    };
    QVERIFY2(inked(0) > 5, qPrintable(QString::number(inked(0))));
    QCOMPARE(inked(1), 0);
}

void BookMarksTest::movedFileIsMissingOnceTheBookIsBack()
{
    config* book = openBook({{"One", film_}});
    QSignalSpy looked(book->marks(), &BookMarks::looked);
    QTRY_COMPARE(looked.size(), 1);
    QCOMPARE(book->marks()->presence(film_), FilePresence::Present);
    const QByteArray moved = film_ + ".moved";
    QVERIFY(QFile::rename(QFile::decodeName(film_), QFile::decodeName(moved)));
    // Back at the front, the book looks again.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(book, &activate);
    QTRY_COMPARE(looked.size(), 2);
    QCOMPARE(book->marks()->presence(film_), FilePresence::Missing);
    QVERIFY(Tip(*book, 0).contains(QStringLiteral("the file is missing")));
    // A film played from the book steps over it.
    QCOMPARE(book->playablePaths(), QList<QByteArray>{QByteArray()});
    QCOMPARE(book->List1()->item(0)->text(), QStringLiteral("One"));
    QVERIFY(QFile::rename(QFile::decodeName(moved), QFile::decodeName(film_)));
    QApplication::sendEvent(book, &activate);
    QTRY_COMPARE(looked.size(), 3);
    QCOMPARE(book->marks()->presence(film_), FilePresence::Present);
    QCOMPARE(book->playablePaths(), QList<QByteArray>{film_});
}

void BookMarksTest::deadPathDoesNotFreezeTheBook()
{
    auto hang = std::make_shared<HangingLook>();
    BookMarks::setLookForTests([hang](const QByteArray& path) {
        if (path.startsWith("/dead/")) {
            std::unique_lock lock(hang->mutex);
            hang->wake.wait(lock, [&hang] { return hang->released; });
        }
        return LookAtEntryFile(path);
    });
    // More dead paths than looks at once: the ones after them are still answered.
    QList<MovieEntry> entries;
    for (int number = 0; number < BookMarks::kLooksAtOnce + 1; ++number) {
        entries.append(
            {"Dead " + QByteArray::number(number), "/dead/" + QByteArray::number(number) + ".mkv"});
    }
    entries.append({"Here", film_});
    config* book = openBook(entries);
    QSignalSpy looked(book->marks(), &BookMarks::looked);
    // Meanwhile the book answers: its window works while the look goes on.
    book->show();
    QTest::keyClick(book->List1(), Qt::Key_Down);
    QCOMPARE(book->List1()->currentRow(), 0);
    QCOMPARE(book->VSElastic1()->caption(), QStringLiteral("/dead/0.mkv"));
    // The file after the dead paths is told while the last of them still waits.
    QTRY_VERIFY_WITH_TIMEOUT(book->marks()->presence(film_) == FilePresence::Present,
                             2 * BookMarks::kPatienceMs);
    QCOMPARE(book->marks()->presence(entries.at(BookMarks::kLooksAtOnce).path), FilePresence::Unknown);
    QTRY_COMPARE_WITH_TIMEOUT(looked.size(), entries.size(), 2 * BookMarks::kPatienceMs);
    for (int number = 0; number < BookMarks::kLooksAtOnce + 1; ++number) {
        const QByteArray path = entries.at(number).path;
        QCOMPARE(book->marks()->presence(path), FilePresence::NotReachable);
        QVERIFY(Tip(*book, number).contains(QStringLiteral("the file is not reachable")));
    }
    // A look that answers at last, too late, changes nothing.
    hang->release();
    QTest::qWait(100);
    QCOMPARE(book->marks()->presence(entries.at(0).path), FilePresence::NotReachable);
}

void BookMarksTest::marksComingInDoNotLayOutTheListAgain()
{
    // Every file missing: each answer changes a mark, the title's colour and the tooltip.
    QList<MovieEntry> entries;
    for (int number = 0; number < 300; ++number) {
        entries.append(
            {"Gone " + QByteArray::number(number), "/gone/" + QByteArray::number(number) + ".mkv"});
    }
    config* book = openBook(entries);
    QSignalSpy looked(book->marks(), &BookMarks::looked);
    auto* delegate = new CountingDelegate(book->List1());
    book->List1()->setItemDelegate(delegate);
    book->show();
    QVERIFY(QTest::qWaitForWindowExposed(book));
    QTRY_COMPARE(looked.size(), entries.size());
    QTest::qWait(50);
    // Laid out once when shown; the marks then only repaint the rows in view.
    const int laidOut = delegate->asked;
    QVERIFY2(laidOut < 2 * entries.size(), qPrintable(QString::number(laidOut)));
    QCOMPARE(static_cast<FilePresence>(book->List1()->item(299)->data(kPresenceRole).toInt()),
             FilePresence::Missing);
    QVERIFY(Tip(*book, 299).contains(QStringLiteral("the file is missing")));
}

void BookMarksTest::menuAndWMarkThroughThePlayer()
{
    config* book = openBook({{"One", film_}, {"Two", "/m/two.mkv"}});
    owner_->states.insert("/m/two.mkv", {false, 40.0, 100.0});
    Q_EMIT owner_->changed();
    book->show();
    QListWidget* list = book->List1();
    list->setFocus();
    list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(list, Qt::Key_W);
    QTest::keyClick(list, Qt::Key_W);
    QCOMPARE(owner_->marked, (QList<std::pair<QByteArray, bool>>{{film_, true}, {film_, false}}));
    QVERIFY(!list->item(0)->data(kWatchedRole).toBool());

    // The menu of the second entry selects it and offers what applies.
    const QRect second = list->visualItemRect(list->item(1));
    Q_EMIT list->customContextMenuRequested(second.center());
    QCOMPARE(list->currentRow(), 1);
    auto* menu = list->findChild<QMenu*>();
    QVERIFY(menu != nullptr);
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts << action->text() + (action->isEnabled() ? "" : " (off)");
    }
    QCOMPARE(texts, (QStringList{"Mark as watched", "Mark as not watched", "Show the file's folder"}));
    menu->actions().at(1)->trigger();
    menu->close();
    QCOMPARE(owner_->marked.last(), (std::pair<QByteArray, bool>{"/m/two.mkv", false}));
    QCOMPARE(list->item(1)->data(kPlayedShareRole).toDouble(), -1.0);
    QCOMPARE(list->item(1)->text(), QStringLiteral("Two"));
}

// Only the entry pointed at gets its picture, made from the clip into the desktop's cache,
// above the words its tooltip always had.
void BookMarksTest::tooltipShowsThePictureOfTheEntryPointedAt()
{
    const QByteArray cache = QFile::encodeName(videos_->filePath(QStringLiteral("cache")));
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache);
    const auto restore = qScopeGuard([cacheBefore] { qputenv("XDG_CACHE_HOME", cacheBefore); });
    const QByteArray clip = QFile::encodeName(videos_->filePath(QStringLiteral("a <clip>.mp4")));
    QVERIFY(QFile::copy(testing::ClipPath(QStringLiteral("clip-320x240.mp4")), QFile::decodeName(clip)));
    owner_->states.insert(clip, BookClipState{false, 0.0, 2.0});
    config* book = openBook({{"One", film_}, {"Clip", clip}});
    QSignalSpy looked(book->marks(), &BookMarks::looked);
    QTRY_COMPARE(looked.size(), 2);
    book->show();
    QVERIFY(QTest::qWaitForWindowExposed(book));
    QListWidget* list = book->List1();
    const QListWidgetItem* item = list->item(1);
    QCOMPARE(item->toolTip(), QFile::decodeName(clip) + QStringLiteral("\nlength 0:00:02"));

    QHelpEvent pointed(QEvent::ToolTip, list->visualItemRect(item).center(),
                       list->viewport()->mapToGlobal(list->visualItemRect(item).center()));
    QApplication::sendEvent(list->viewport(), &pointed);
    const QString picture = QFile::decodeName(NormalThumbnailPath(cache + "/thumbnails", ThumbnailUri(clip)));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(picture), 30000);
    QTRY_VERIFY(item->toolTip().startsWith(QStringLiteral("<p><img src=\"")));
    QVERIFY(item->toolTip().contains(QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded)));
    QVERIFY(item->toolTip().contains(QStringLiteral("a &lt;clip&gt;.mp4<br>length 0:00:02")));
    // The entry nobody pointed at has none made.
    QCOMPARE(QDir(QFile::decodeName(cache + "/thumbnails/normal")).entryList(QDir::Files).size(), 1);
    QCOMPARE(list->item(0)->toolTip(), QFile::decodeName(film_));
}

QTEST_MAIN(BookMarksTest)
#include "test_bookmarks.moc"
