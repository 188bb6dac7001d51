// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The movie book window: loading and saving its file, adding through the real chooser,
// deleting, viewing, printing, its layout, and its help buttons.

#include "base/globals.h"
#include "base/paths.h"
#include "base/version.h"
#include "book/bookprinter.h"
#include "book/config.h"
#include "book/movielist.h"
#include "chooser/filelist.h"
#include "chooser/folderlist.h"
#include "chooser/modlg.h"
#include "controls/contexthelp.h"
#include "controls/elasticpanel.h"
#include "controls/toolbutton.h"
#include "controls/twips.h"
#include "help/hlp.h"
#include "player/movies.h"
#include "support/chooseranswer.h"
#include "support/ordinaryuser.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testing::AnswerChooser;

namespace {

// Drives the movie book window by clicks, keys and drops, then compares the list on screen, the
// global gMoviePaths that runs parallel to it, the list file and the recorded message boxes.
// Before each test init makes a fresh program folder, box recorder and player; the test writes the
// list file if it needs one and then creates the book, which reads it in its constructor. Chooser
// answers are queued before the click that needs them. A closed book deletes itself, so tests go
// through Close, and cleanup removes what is still open.
const QString kListFile = QStringLiteral("movies.txt");

// Builds a list file with the program's own writer, so a change of format would reach both sides
// of a comparison. Tests that pin the format itself, such as
// twoEntriesSaveAsSixLinesAndReopenInOrder, spell out the bytes instead.
QByteArray ListFile(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    QList<MovieEntry> list;
    for (const auto& [title, path] : entries) {
        list.append(MovieEntry{title, path});
    }
    return WriteMovieList(list);
}

// Titles in row order; the same row number is the index of the entry's path in gMoviePaths.
QStringList Titles(const config& book)
{
    QStringList titles;
    for (int i = 0; i < book.List1()->count(); ++i) {
        titles.append(book.List1()->item(i)->text());
    }
    return titles;
}

// Moves the current row and the selection together. They are separate in Qt:
// viewingNeedsASelection moves the row with NoUpdate and must find that nothing is selected.
void Select(config& book, int row)
{
    book.List1()->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

// A double-click as the window system delivers it: press, release, double-click, release.
void DoubleClick(QWidget* widget, QPoint at)
{
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // A mouse event reports the buttons held after it, so a release has none, while the button
        // that caused it is still the left one.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// Closes the book as its exit button does and waits until it has deleted itself.
void Close(config* book)
{
    const QPointer<config> watched = book;
    book->CUAToolButton(4)->click();
    // The deletion waits for the event loop, so events have to run until the guarded pointer turns
    // null. The plain pointer must not be used after this.
    QTRY_VERIFY(watched.isNull());
}

// Prints to a PDF file instead of the default printer.
class PdfPrinters final : public PrinterSource
{
public:
    // Registers itself as the source of printers for as long as it lives. Printing runs on its own
    // thread and asks this object, so a test has to call WaitForPrints before it goes out of
    // scope.
    explicit PdfPrinters(QString file)
        : file_(std::move(file))
    {
        SetPrinters(this);
    }
    ~PdfPrinters() override { SetPrinters(nullptr); }
    // A copy's destructor would unregister the original while it is still in use.
    PdfPrinters(const PdfPrinters&) = delete;
    PdfPrinters& operator=(const PdfPrinters&) = delete;

    PrinterHandle printer() override
    {
        // Counted before the check for a file name, so a test can tell that printing asked for a
        // printer even when it got none.
        ++requests;
        // An empty file name plays a machine without a printer.
        if (file_.isEmpty()) {
            return {nullptr, nullptr};
        }
        auto* printer = new QPrinter(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file_);
        // The handle carries the function that deletes the printer, so whoever holds it last needs
        // to know nothing about how it was made.
        return {printer, [](QPrinter* made) { delete made; }};
    }

    // Asked on the print thread, read on the test's.
    std::atomic<int> requests{0};

private:
    QString file_;
};

// Runs pdftotext with "-" as the output, which sends the text to standard output. A missing tool,
// a timeout or an error gives a marker text and not an empty string: the empty book is expected to
// print no text, and would otherwise pass without having been looked at.
QString PdfText(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return QStringLiteral("<pdftotext failed>");
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reduces the PDF's text to lines that can be compared. The blanks inside a line are folded to
// one, so what is printed as "--------  /films/movie1.mkv" with two blanks comes back with one.
QStringList TextLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Page breaks come out as form feeds; the font's ligatures (fi) as one
        // character, and blanks as the layout places them.
        const QString kept =
            QString(line).remove(QLatin1Char('\f')).normalized(QString::NormalizationForm_KC).simplified();
        // An empty page is just a form feed, which has been removed by now, so it adds no line.
        if (!kept.isEmpty()) {
            lines.append(kept);
        }
    }
    return lines;
}

} // namespace

// Holds the surroundings of a book for one test. Qt Test calls init before and cleanup after each
// test function, and for each data row too, so no row sees the file, boxes or chooser of the one
// before.
class BookTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void loadingShowsTheFileAtTheTopOfTheScreen();
    void firstRunCreatesAnEmptyFile();
    void unchangedBookIsNotRewritten_data();
    void unchangedBookIsNotRewritten();
    void changesKeepTheTailAndThirdLines();
    void layout_data();
    void layout();
    void keyboardOrderAndHelp();

    void adding_data();
    void adding();
    void cancelOrEmptyTitleAddsNothing();
    void nameWithLineBreakIsRefused();
    void twoEntriesSaveAsSixLinesAndReopenInOrder();
    void bytesRoundTripUnchanged();

    void deletingShiftsThePaths();
    void deleteKeyDeletesAsTheButtonDoes();
    void newEntryIsScrolledIntoView();
    void droppedFilesAreAddedInOrder();
    void viewingNeedsASelection();

    void unreadableBookIsReadOnly_data();
    void unreadableBookIsReadOnly();
    void failedClosingSaveCanBeRetried();
    void savedAfterEveryChangeAndAFailingSaveToldOnce();
    void nameNotValidUtf8StoredByteForByte();
    void fullBookRefusesAnotherEntry();
    void entriesBeyondCapacityAreKept();

    void printing();
    void printingWithoutPrinterDoesNothing();
    void helpButtons();

private:
    // Held by pointer so that init can make them anew for each row and cleanup can take them down
    // in a chosen order.
    std::unique_ptr<testing::TempProgramFolder> folder_;
    std::unique_ptr<testing::RecordingMessageBoxes> boxes_;
    std::unique_ptr<movies> player_;
    std::unique_ptr<QTemporaryDir> videos_;

    QString video(const QString& name) const;
};

void BookTest::init()
{
    folder_ = std::make_unique<testing::TempProgramFolder>();
    boxes_ = std::make_unique<testing::RecordingMessageBoxes>();
    player_ = std::make_unique<movies>();
    videos_ = std::make_unique<QTemporaryDir>();
    // The count of given answers outlives a test, and the tests compare it with exact numbers, so
    // it starts from zero each time.
    testing::ResetChooserAnswersGiven();
}

void BookTest::cleanup()
{
    // A book can still be open here, after a failed check or from a test such as
    // viewingNeedsASelection that ends without closing it. Books go before the player, because
    // each was given a pointer to it.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* book = qobject_cast<config*>(window)) {
            delete book;
        }
    }
    // The chooser is hidden after use and not destroyed with the book. Left alive, it would fail
    // the checks in later tests that no chooser has been loaded.
    DestroyChooser();
    player_.reset();
    boxes_.reset();
    folder_.reset();
    videos_.reset();
}

// The first call with a name creates the file and later calls return the same path, so a test can
// ask for D.mkv once to add it and again to build the expected bytes. Nothing here plays the
// content.
QString BookTest::video(const QString& name) const
{
    const QString path = QDir(videos_->path()).filePath(name);
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly)) {
        file.write("not really a video");
    }
    return path;
}

void BookTest::loadingShowsTheFileAtTheTopOfTheScreen()
{
    // Mixed on purpose: the first entry has CR LF and an empty third line, the second has LF and
    // ends with the file, without a third line. Both must load.
    folder_->write(kListFile, QByteArray("One\r\n/m/one.mkv\r\n\r\nTwo\n/m/two.mp4\n"));
    // Set before the book is made, because the book takes the colour over while loading.
    player_->VSElastic1()->setBackColor(QColor(128, 0, 0));

    auto* book = new config(player_.get());
    QCOMPARE(book->windowTitle(), QStringLiteral("Flickbin " FLICKBIN_VERSION " Movie Book"));
    QCOMPARE(Titles(*book), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    QCOMPARE(gMoviePaths.at(0), QByteArray("/m/one.mkv"));
    QCOMPARE(gMoviePaths.at(1), QByteArray("/m/two.mp4"));
    QCOMPARE(book->selectedIndex(), -1);

    const QRect screen = player_->screen()->geometry();
    QCOMPARE(book->pos(), screen.topLeft());
    QCOMPARE(book->width(), screen.width());
    // 2265 twips is where VSElastic1 ends in layout_data: its top at 330 plus its height of 1935.
    QCOMPARE(book->height(), Twips(2265));
    book->show();
    QVERIFY(QTest::qWaitForWindowExposed(book));
    // Checked again once the window is on screen, since the window system may move or frame a
    // window as it shows it.
    QCOMPARE(book->frameGeometry().topLeft(), screen.topLeft());
    QCOMPARE(book->frameGeometry().width(), screen.width());

    // The colour is the player's at load; a later change of the player's stays there.
    QCOMPARE(book->VSElastic1()->backColor(), QColor(128, 0, 0));
    player_->VSElastic1()->setBackColor(QColor(255, 255, 0));
    QCOMPARE(book->VSElastic1()->backColor(), QColor(128, 0, 0));
    QVERIFY(boxes_->shown.isEmpty());

    // Nothing changed: closing leaves the file as it was, line ends included.
    Close(book);
    QCOMPARE(folder_->read(kListFile), QByteArray("One\r\n/m/one.mkv\r\n\r\nTwo\n/m/two.mp4\n"));
}

void BookTest::firstRunCreatesAnEmptyFile()
{
    QVERIFY(!folder_->exists(kListFile));
    auto* book = new config(player_.get());
    // The constructor creates the file, before the window is shown. Closing without a change must
    // leave it at zero bytes, not with a lone line end.
    QVERIFY(folder_->exists(kListFile));
    QCOMPARE(QFileInfo(folder_->filePath(kListFile)).size(), 0);
    QCOMPARE(book->List1()->count(), 0);
    Close(book);
    QVERIFY(folder_->exists(kListFile));
    QCOMPARE(QFileInfo(folder_->filePath(kListFile)).size(), 0);
    QVERIFY(boxes_->shown.isEmpty());
}

void BookTest::unchangedBookIsNotRewritten_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("notice"); // the part after the stop is told of

    QTest::newRow("a blank line inside")
        << QByteArray("Alpha\r\n/m/a\r\n\r\n\r\nBeta\r\n/m/b\r\n\r\nGamma\r\n/m/g\r\n\r\n") << 1 << true;
    // The third line of an entry may hold text. It belongs to the entry and does not stop the
    // list.
    QTest::newRow("third-line text") << QByteArray(
                                            "Alpha\r\n/m/a\r\nseen 2019\r\nBeta\r\n/m/b\r\nlent to Kim\r\n")
                                     << 2 << false;
    QTest::newRow("LF") << QByteArray("Alpha\n/m/a\n\nBeta\n/m/b\n\n") << 2 << false;
    // A lone CR ends a line too: the two in a row end the path and the empty third line.
    QTest::newRow("CR") << QByteArray("Alpha\r/m/a\r\rBeta\r/m/b\r\r") << 2 << false;
    QTest::newRow("a tail after a stop, LF")
        << QByteArray("Alpha\n/m/a\n\n\n# films to buy\nMetropolis\n") << 1 << true;
    // Omega has no line for a path, so it is not an entry, and it is told of like any other text
    // that is not shown.
    QTest::newRow("a title with nothing after it") << QByteArray("Alpha\r\n/m/a\r\n\r\nOmega") << 1 << true;
    QTest::newRow("only line ends after the stop")
        << QByteArray("Alpha\r\n/m/a\r\n\r\n\r\n\r\n \r\n") << 1 << false;
}

void BookTest::unchangedBookIsNotRewritten()
{
    QFETCH(QByteArray, content);
    QFETCH(int, shown);
    QFETCH(bool, notice);
    folder_->write(kListFile, content);
    const QByteArray path = QFile::encodeName(folder_->filePath(kListFile));
    // An old time stamp, so that a rewrite, even of the same bytes, would show.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, path.constData(), old, 0), 0);
    struct stat before = {};
    QCOMPARE(::stat(path.constData(), &before), 0);

    auto* book = new config(player_.get());
    book->show();
    QVERIFY(QTest::qWaitForWindowExposed(book));
    QCOMPARE(book->List1()->count(), shown);
    Close(book);

    QCOMPARE(folder_->read(kListFile), content);
    struct stat after = {};
    QCOMPARE(::stat(path.constData(), &after), 0);
    // A save that puts a new file in place changes the inode, and one that writes into the old
    // file changes the time. With both the same, neither has happened.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // Told once, at load, as a plain notice naming the file; closing says nothing.
    QCOMPARE(boxes_->shown.size(), notice ? 1 : 0);
    if (notice) {
        QCOMPARE(boxes_->shown.constFirst().kind, QStringLiteral("notice"));
        QVERIFY(boxes_->shown.constFirst().text.contains(folder_->filePath(kListFile)));
        QVERIFY(boxes_->shown.constFirst().text.contains(QStringLiteral("kept unchanged but not shown")));
    }
}

void BookTest::changesKeepTheTailAndThirdLines()
{
    const QByteArray tail = "\r\nGamma\r\n/m/g\r\n\r\n";
    folder_->write(kListFile, "Alpha\r\n/m/a\r\nnote a\r\nBeta\n/m/b\nnote b\n" + tail);
    auto* book = new config(player_.get());
    QCOMPARE(Titles(*book), (QStringList{"Alpha", "Beta"}));
    QCOMPARE(boxes_->shown.size(), 1);
    QVERIFY(boxes_->shown.constFirst().text.contains(QStringLiteral("line 7")));

    // A deletion shifts Beta up with its own third line; the tail follows the entries.
    Select(*book, 0);
    book->CUAToolButton(3)->click();
    // Beta was read with LF ends and is written with CR LF, while its note and the tail keep their
    // bytes.
    QCOMPARE(folder_->read(kListFile), "Beta\r\n/m/b\r\nnote b\r\n" + tail);

    // An added entry has an empty third line and goes before the tail.
    const QString file = video(QStringLiteral("new.mkv"));
    book->Text1()->setText(QStringLiteral("New"));
    // Queued first, because the click returns only after the chooser has been answered.
    AnswerChooser(file);
    book->CUAToolButton(7)->click();
    const QByteArray expected =
        "Beta\r\n/m/b\r\nnote b\r\nNew\r\n" + QFile::encodeName(file) + "\r\n\r\n" + tail;
    QCOMPARE(folder_->read(kListFile), expected);
    Close(book);
    QCOMPARE(folder_->read(kListFile), expected);
    // The notice and the question only.
    QCOMPARE(boxes_->shown.size(), 2);

    // Opened again, the book shows the same and tells of the tail again, once.
    book = new config(player_.get());
    QCOMPARE(Titles(*book), (QStringList{"Beta", "New"}));
    // The recorder counts on across both books: notice and question from the first, then this
    // notice at index 2.
    QCOMPARE(boxes_->shown.size(), 3);
    QCOMPARE(boxes_->shown.at(2).kind, QStringLiteral("notice"));
    Close(book);
    QCOMPARE(folder_->read(kListFile), expected);
}

void BookTest::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("twips"); // width -1: stretched, keeping the right margin
    QTest::addColumn<int>("rightMargin");
    QTest::addColumn<QString>("help");
    QTest::addColumn<int>("picture");

    const QString panel = QStringLiteral("Panel1");
    const QString elastic = QStringLiteral("VSElastic1");
    QTest::newRow("Panel1") << panel << QStringLiteral("config") << QRect(0, 0, -1, 2295) << 0 << QString()
                            << 0;
    QTest::newRow("VSElastic1") << elastic << panel << QRect(0, 330, -1, 1935) << 30 << QString() << 0;
    QTest::newRow("List1") << QStringLiteral("List1") << elastic << QRect(240, 120, -1, 1005) << 210
                           << QStringLiteral("select a movie, double click to play") << 0;
    QTest::newRow("Text1") << QStringLiteral("Text1") << elastic << QRect(240, 1320, -1, 375) << 570
                           << QStringLiteral("enter the name of a new movie") << 0;
    // The buttons share their panel, top, width and height, so a row needs just the left edge, the
    // help and the picture.
    const auto button = [&](const char* name, int left, const char* help, int picture) {
        QTest::newRow(name) << QString::fromLatin1(name) << panel << QRect(left, 0, 360, 330) << 0
                            << QString::fromLatin1(help) << picture;
    };
    button("CUAToolButton1", 600, "view the hilighted movie below", 25);
    button("CUAToolButton2", 1200, "print the book", 7);
    button("CUAToolButton3", 1680, "delete the hilighted movie", 2);
    button("CUAToolButton7", 2880, "add the new movie", 1);
    // The one button without help text; keyboardOrderAndHelp relies on it to show that pointing at
    // such a button leaves the status line alone.
    button("CUAToolButton6", 3480, "", 13);
    button("CUAToolButton5", 3840, "general help", 3);
    button("CUAToolButton4", 4200, "exit the movie book", 8);
}

void BookTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    QFETCH(int, rightMargin);
    QFETCH(QString, help);
    QFETCH(int, picture);

    // Not shown in this test: the positions and sizes are already set when the constructor
    // returns.
    auto* book = new config(player_.get());
    auto* control = book->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget()->objectName(), container);
    QCOMPARE(control->x(), Twips(twips.x()));
    QCOMPARE(control->y(), Twips(twips.y()));
    QCOMPARE(control->height(), Twips(twips.height()));
    // A width of -1 is worked out from the parent. Text1, for example, starts at 240 twips with a
    // margin of 570, so its width is that of VSElastic1 less its own x and less Twips(570), each
    // converted by itself.
    const int width = twips.width() >= 0
                          ? Twips(twips.width())
                          : control->parentWidget()->width() - control->x() - Twips(rightMargin);
    QCOMPARE(control->width(), width);
    QCOMPARE(Hwnd2TagText(control), help);
    // The panels, the list and the text box have no stock picture or matching tool tip to check;
    // their picture column is 0 and unused.
    if (auto* tool = qobject_cast<ToolButton*>(control)) {
        QCOMPARE(static_cast<int>(tool->stockPicture()), picture);
        QCOMPARE(tool->toolTip(), help);
    }

    // The window itself: fixed, without a control menu, with its notebook icon.
    QCOMPARE(book->minimumSize(), book->maximumSize());
    QVERIFY(!book->windowFlags().testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!book->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!book->windowIcon().isNull());
    QVERIFY(book->testAttribute(Qt::WA_DeleteOnClose));
}

void BookTest::keyboardOrderAndHelp()
{
    auto* book = new config(player_.get());
    QStringList order;
    // The ring of widgets has no beginning of its own, so the walk starts at the exit button,
    // where the order is meant to start.
    QWidget* start = book->CUAToolButton(4);
    QWidget* widget = start;
    do {
        // The chain also passes through containers and inner parts of controls. Those that Tab
        // does not stop at, or that have no name, are left out.
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && !widget->objectName().isEmpty()) {
            order.append(widget->objectName());
        }
        // The chain is a ring, so the walk ends when it is back at the start. The limit of 20
        // names ends it should it not get there.
        widget = widget->nextInFocusChain();
    } while (widget != start && order.size() < 20);
    QCOMPARE(order, (QStringList{"CUAToolButton4", "CUAToolButton2", "CUAToolButton3", "CUAToolButton1",
                                 "CUAToolButton5", "List1", "Text1", "CUAToolButton7", "CUAToolButton6"}));

    // The window opens with the focus where that order starts.
    book->show();
    QVERIFY(QTest::qWaitForWindowActive(book));
    QCOMPARE(QApplication::focusWidget(), book->CUAToolButton(4));

    // Pointing at a control shows its help in the status line; the button without a
    // help text leaves it as it was, and turns on bubble help.
    QEvent enter(QEvent::Enter);
    // Sent directly, so the check does not depend on where the real mouse pointer is.
    QApplication::sendEvent(book->CUAToolButton(2), &enter);
    QCOMPARE(book->VSElastic1()->caption(), QStringLiteral("print the book"));
    QApplication::sendEvent(book->CUAToolButton(6), &enter);
    QCOMPARE(book->VSElastic1()->caption(), QStringLiteral("print the book"));
    QCOMPARE(book->findChild<ContextHelp*>(QStringLiteral("WsHelp1"))->bubbleDelay(), 0);
    book->CUAToolButton(6)->click();
    QCOMPARE(book->findChild<ContextHelp*>(QStringLiteral("WsHelp1"))->bubbleDelay(), 20);
}

void BookTest::adding_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Enter") << QStringLiteral("enter");
    QTest::newRow("keypad Enter") << QStringLiteral("keypad");
    QTest::newRow("Tab") << QStringLiteral("tab");
    QTest::newRow("add button") << QStringLiteral("button");
}

void BookTest::adding()
{
    QFETCH(QString, how);
    folder_->write(kListFile, ListFile({{"First", "/m/first.mkv"}}));
    auto* book = new config(player_.get());
    book->show();
    QVERIFY(QTest::qWaitForWindowActive(book));
    book->Text1()->setFocus();
    QTest::keyClicks(book->Text1(), QStringLiteral("night"));
    // The plain part is typed by key events and the accented part is put in front by setText,
    // which gives "Café night".
    book->Text1()->setText(QStringLiteral("Caf\u00e9 ") + book->Text1()->text());

    const QString file = video(QStringLiteral("night.mkv"));
    AnswerChooser(file);
    if (how == QLatin1String("enter")) {
        QTest::keyClick(book->Text1(), Qt::Key_Return);
    } else if (how == QLatin1String("keypad")) {
        // The keypad's Enter is a key of its own in Qt, Key_Enter and not Key_Return, so handling
        // one does not cover the other.
        QTest::keyClick(book->Text1(), Qt::Key_Enter, Qt::KeypadModifier);
    } else if (how == QLatin1String("tab")) {
        QTest::keyClick(book->Text1(), Qt::Key_Tab);
    } else {
        book->CUAToolButton(7)->click();
    }
    QCOMPARE(testing::ChooserAnswersGiven(), 1);
    QCOMPARE(gChooserPattern, QStringLiteral("*.*"));
    // The new title goes to the end, although it would sort before "First": the order is that of
    // adding.
    QCOMPARE(Titles(*book), (QStringList{QStringLiteral("First"), QStringLiteral("Caf\u00e9 night")}));
    QCOMPARE(gMoviePaths.at(1), QFile::encodeName(file));
    QVERIFY(book->Text1()->text().isEmpty());
    QCOMPARE(book->selectedIndex(), -1);
    // Tab with a title adds it and stays, ready for the next title.
    if (how == QLatin1String("tab")) {
        // Waited for, since the focus may come back to the box only after the key event has been
        // handled.
        QTRY_COMPARE(QApplication::focusWidget(), book->Text1());
    }
    Close(book);
    // The typed é is stored as UTF-8, C3 A9, and the new entry follows the old one, whose bytes
    // are unchanged.
    QCOMPARE(folder_->read(kListFile), ListFile({{"First", "/m/first.mkv"}}) + "Caf\xc3\xa9 night\r\n" +
                                           QFile::encodeName(file) + "\r\n\r\n");
}

void BookTest::cancelOrEmptyTitleAddsNothing()
{
    auto* book = new config(player_.get());
    book->show();
    QVERIFY(QTest::qWaitForWindowActive(book));
    book->Text1()->setFocus();

    // An empty title asks nothing: no chooser is even loaded. Enter stays in the box,
    // Tab moves on as it does everywhere.
    QTest::keyClick(book->Text1(), Qt::Key_Return);
    // Nothing else may take the focus here, or the Tab below would start from another control.
    QCOMPARE(QApplication::focusWidget(), book->Text1());
    book->CUAToolButton(7)->click();
    QTest::keyClick(book->Text1(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), book->CUAToolButton(7));
    QVERIFY(ChooserDialog() == nullptr);
    QCOMPARE(book->List1()->count(), 0);

    // Cancel in the chooser adds nothing and keeps the title.
    book->Text1()->setText(QStringLiteral("Kept"));
    // A mark in the first free slot. Were it left empty, a Cancel that stored an empty path there
    // would go unnoticed.
    gMoviePaths.at(0) = "untouched";
    // An empty answer is the chooser's Cancel.
    AnswerChooser(QString());
    book->CUAToolButton(7)->click();
    QCOMPARE(testing::ChooserAnswersGiven(), 1);
    QCOMPARE(book->List1()->count(), 0);
    QCOMPARE(book->Text1()->text(), QStringLiteral("Kept"));
    QCOMPARE(gMoviePaths.at(0), QByteArray("untouched"));
    QVERIFY(boxes_->shown.isEmpty());
}

void BookTest::nameWithLineBreakIsRefused()
{
    // Stored, such a name would split its entry and shift every one after it.
    const QString file = video(QStringLiteral("two\nlines.mkv"));
    auto* book = new config(player_.get());
    book->Text1()->setText(QStringLiteral("Broken"));
    AnswerChooser(file);
    book->CUAToolButton(7)->click();
    QCOMPARE(testing::ChooserAnswersGiven(), 1);
    // The chooser did hand the name over, so the refusal is the book's own and comes after the
    // chooser has been answered.
    QCOMPARE(gChooserResult, QFile::encodeName(file));
    QCOMPARE(book->List1()->count(), 0);
    QCOMPARE(book->Text1()->text(), QStringLiteral("Broken"));
    QCOMPARE(boxes_->shown.size(), 1);
    QVERIFY(boxes_->shown.constFirst().text.contains(QStringLiteral("line break")));
    Close(book);
    // The file was created empty at load, and a refused entry must not cause a write that adds to
    // it.
    QCOMPARE(folder_->read(kListFile), QByteArray());
}

void BookTest::twoEntriesSaveAsSixLinesAndReopenInOrder()
{
    auto* book = new config(player_.get());
    const QString one = video(QStringLiteral("one.mkv"));
    const QString two = video(QStringLiteral("two.mp4"));
    book->Text1()->setText(QStringLiteral("Zulu"));
    AnswerChooser(one);
    book->CUAToolButton(7)->click();
    book->Text1()->setText(QStringLiteral("Alpha"));
    AnswerChooser(two);
    book->CUAToolButton(7)->click();
    QCOMPARE(testing::ChooserAnswersGiven(), 2);
    Close(book);

    // Title, path and an empty line for each entry, six lines in all. Zulu stays before Alpha,
    // since the book does not sort.
    const QByteArray expected =
        "Zulu\r\n" + QFile::encodeName(one) + "\r\n\r\nAlpha\r\n" + QFile::encodeName(two) + "\r\n\r\n";
    QCOMPARE(folder_->read(kListFile), expected);

    // The paths are global and outlive the first book. Emptied here, they can only come from the
    // file when the second book is checked.
    gMoviePaths = {};
    book = new config(player_.get());
    QCOMPARE(Titles(*book), (QStringList{QStringLiteral("Zulu"), QStringLiteral("Alpha")}));
    QCOMPARE(gMoviePaths.at(0), QFile::encodeName(one));
    QCOMPARE(gMoviePaths.at(1), QFile::encodeName(two));
    Close(book);
    QCOMPARE(folder_->read(kListFile), expected);
}

void BookTest::bytesRoundTripUnchanged()
{
    // Titles and paths that are not valid UTF-8 are listed as the chooser shows such
    // names, one character per byte, and written back byte for byte, with CR LF line
    // ends whatever the file had.
    const QByteArray title = "Caf\xe9 \x80\xff";
    const QByteArray path = "/films/\xe9t\xe9.avi";
    // The path ends in CR, CR LF: the lone CR ends the path's line and the CR LF ends the empty
    // third line. Were the three bytes taken for one line end, the next title would be read as a
    // third line.
    folder_->write(kListFile,
                   title + "\n" + path + "\r\r\n" + "  \r\n/m/blank\r\n\r\ncaf\xe9\r\n/m/c\r\n\r\n");
    auto* book = new config(player_.get());
    QCOMPARE(book->List1()->count(), 3);
    // Each byte becomes the character of the same number: E9 is é, 80 and FF become U+0080 and
    // U+00FF. That can be undone without loss, unlike a replacement character.
    QCOMPARE(book->List1()->item(0)->text(), QStringLiteral("Caf\u00e9 \u0080\u00ff"));
    // Two blanks are a title like any other; only a wholly empty line in a title's place ends the
    // list.
    QCOMPARE(book->List1()->item(1)->text(), QStringLiteral("  "));
    QCOMPARE(book->List1()->item(2)->text(), QStringLiteral("caf\u00e9"));
    // An unchanged book is not written, so one entry is deleted to bring about the save whose
    // bytes are checked.
    Select(*book, 2);
    book->CUAToolButton(3)->click();
    Close(book);
    QCOMPARE(folder_->read(kListFile), title + "\r\n" + path + "\r\n\r\n  \r\n/m/blank\r\n\r\n");
}

void BookTest::deletingShiftsThePaths()
{
    folder_->write(kListFile, ListFile({{"A", "/m/a"}, {"B", "/m/b"}, {"C", "/m/c"}}));
    auto* book = new config(player_.get());

    // No keeps everything, selection included.
    Select(*book, 0);
    // The recorder answers questions with this value until it is changed: false is No, true is
    // Yes.
    boxes_->answer = false;
    book->CUAToolButton(3)->click();
    QCOMPARE(boxes_->shown.size(), 1);
    QCOMPARE(boxes_->shown.constFirst().kind, QStringLiteral("confirm"));
    QCOMPARE(boxes_->shown.constFirst().caption, gAppTitle);
    QCOMPARE(boxes_->shown.constFirst().text, QStringLiteral("are you sure you want to delete this item?"));
    QCOMPARE(Titles(*book), (QStringList{"A", "B", "C"}));
    QCOMPARE(gMoviePaths.at(0), QByteArray("/m/a"));
    QCOMPARE(book->selectedIndex(), 0);

    boxes_->answer = true;
    book->CUAToolButton(3)->click();
    QCOMPARE(Titles(*book), (QStringList{"B", "C"}));
    QCOMPARE(gMoviePaths.at(0), QByteArray("/m/b"));
    QCOMPARE(gMoviePaths.at(1), QByteArray("/m/c"));
    // Both the selection and the current row are cleared. Otherwise B, which has moved up into row
    // 0, would be the target of the next delete without having been chosen.
    QCOMPARE(book->selectedIndex(), -1);
    QCOMPARE(book->List1()->currentRow(), -1);

    // With nothing selected, delete asks nothing.
    book->CUAToolButton(3)->click();
    // Still the two questions from before, the one answered No and the one answered Yes.
    QCOMPARE(boxes_->shown.size(), 2);

    // Viewing the new first entry has the player play the former second path.
    Select(*book, 0);
    book->CUAToolButton(1)->click();
    // The player starts a movie from a timer, so a running timer shows that viewing was taken up.
    // It is stopped below before it can go off, as there is no file at /m/b.
    QVERIFY(player_->playTimer()->isActive());
    QCOMPARE(gMoviePaths.at(book->selectedIndex()), QByteArray("/m/b"));
    player_->playTimer()->stop();

    Close(book);
    // Index 0 now holds B's path; had the titles moved up without the paths, A's path would be
    // saved under B.
    QCOMPARE(folder_->read(kListFile), ListFile({{"B", "/m/b"}, {"C", "/m/c"}}));
}

void BookTest::deleteKeyDeletesAsTheButtonDoes()
{
    folder_->write(kListFile, ListFile({{"A", "/m/a"}, {"B", "/m/b"}}));
    auto* book = new config(player_.get());
    book->show();
    QVERIFY(QTest::qWaitForWindowActive(book));
    // The Delete key belongs to the list, so the list has to have the focus as it would for a
    // user.
    book->List1()->setFocus();
    // Nothing selected: nothing asked.
    QTest::keyClick(book->List1(), Qt::Key_Delete);
    QVERIFY(boxes_->shown.isEmpty());

    Select(*book, 0);
    boxes_->answer = false;
    QTest::keyClick(book->List1(), Qt::Key_Delete);
    QCOMPARE(boxes_->shown.size(), 1);
    QCOMPARE(boxes_->shown.constFirst().kind, QStringLiteral("confirm"));
    QCOMPARE(boxes_->shown.constFirst().caption, gAppTitle);
    QCOMPARE(boxes_->shown.constFirst().text, QStringLiteral("are you sure you want to delete this item?"));
    QCOMPARE(Titles(*book), (QStringList{"A", "B"}));

    // Stays in force to the end of the test, so the deletion by the keypad key is confirmed too.
    boxes_->answer = true;
    QTest::keyClick(book->List1(), Qt::Key_Delete);
    QCOMPARE(Titles(*book), QStringList{"B"});
    QCOMPARE(gMoviePaths.at(0), QByteArray("/m/b"));
    QCOMPARE(book->selectedIndex(), -1);
    // Saved as the button's deletion is.
    QCOMPARE(folder_->read(kListFile), ListFile({{"B", "/m/b"}}));
    // The keypad's delete key is the same key.
    Select(*book, 0);
    QTest::keyClick(book->List1(), Qt::Key_Delete, Qt::KeypadModifier);
    QVERIFY(Titles(*book).isEmpty());
    Close(book);
}

void BookTest::newEntryIsScrolledIntoView()
{
    // Forty entries overfill the list, so the new row 40 lies below the view unless the add
    // scrolls to it.
    QList<MovieEntry> many;
    for (int i = 0; i < 40; ++i) {
        many.append({"Title " + QByteArray::number(i), "/m/" + QByteArray::number(i)});
    }
    folder_->write(kListFile, WriteMovieList(many));
    auto* book = new config(player_.get());
    book->show();
    QVERIFY(QTest::qWaitForWindowExposed(book));
    book->List1()->scrollToTop();
    book->Text1()->setText(QStringLiteral("The newest"));
    AnswerChooser(video(QStringLiteral("newest.mkv")));
    book->CUAToolButton(7)->click();
    QCOMPARE(book->List1()->count(), 41);
    QListWidgetItem* added = book->List1()->item(40);
    // The whole row has to lie inside the view; a row cut off at the edge does not pass.
    QVERIFY(book->List1()->viewport()->rect().contains(book->List1()->visualItemRect(added)));
    Close(book);
}

void BookTest::droppedFilesAreAddedInOrder()
{
    folder_->write(kListFile, ListFile({{"First", "/m/first.mkv"}}));
    auto* book = new config(player_.get());
    book->show();
    QVERIFY(QTest::qWaitForWindowExposed(book));
    const QByteArray general = QFile::encodeName(video(QStringLiteral("The General.mkv")));
    const QByteArray night = QFile::encodeName(video(QStringLiteral("night.part1.avi")));
    QWidget* target = book->List1()->viewport();
    // Plays a whole drag onto the list: enter, move, drop. A real drag sends no drop to a widget
    // that refused the enter, so this stops there and returns false. The data is local and stays
    // alive until the last event has been handled.
    const auto drop = [target](const QByteArray& uris) {
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), uris);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return move.isAccepted() && dropped.isAccepted();
    };
    // A web address names no local file, so the list has to refuse it as early as the enter event.
    QVERIFY(!drop("https://example.org/clip.mkv\r\n"));
    // In the order dropped; a folder is left out.
    QVERIFY(drop("file://" + night.toPercentEncoding("/") + "\r\nfile://" +
                 QFile::encodeName(videos_->path()).toPercentEncoding("/") + "\r\nfile://" +
                 general.toPercentEncoding("/") + "\r\n"));
    // The title is the file's name without its last suffix: night.part1.avi gives "night.part1"
    // and The General.mkv gives "The General".
    QCOMPARE(Titles(*book), (QStringList{"First", "night.part1", "The General"}));
    QCOMPARE(gMoviePaths.at(1), night);
    QCOMPARE(gMoviePaths.at(2), general);
    QVERIFY(boxes_->shown.isEmpty());
    // Saved at once, as an add is.
    QCOMPARE(folder_->read(kListFile),
             WriteMovieList({{"First", "/m/first.mkv"}, {"night.part1", night}, {"The General", general}}));
    Close(book);
}

void BookTest::viewingNeedsASelection()
{
    auto* book = new config(player_.get());
    book->show();
    QVERIFY(QTest::qWaitForWindowExposed(book));

    // An empty list: the button and a double-click do nothing.
    book->CUAToolButton(1)->click();
    DoubleClick(book->List1()->viewport(), QPoint(10, 10));
    QVERIFY(!player_->playTimer()->isActive());

    Close(book);
    // Written between two books, since a book reads the file when it is created; an open one would
    // not take it up.
    folder_->write(kListFile, ListFile({{"A", "/m/a"}, {"B", "/m/b"}}));
    book = new config(player_.get());
    book->show();
    QVERIFY(QTest::qWaitForWindowExposed(book));

    // The keyboard's position without a selection is no selection.
    book->List1()->setCurrentRow(1, QItemSelectionModel::NoUpdate);
    // With row 1 current but not selected, the button must do just what it does in an empty list.
    book->CUAToolButton(1)->click();
    QVERIFY(!player_->playTimer()->isActive());

    // A double-click on an entry selects and views it; the book stays as it was.
    QTRY_VERIFY(!book->List1()->visualItemRect(book->List1()->item(1)).isEmpty());
    // The wait before this line makes sure that the row has been laid out. The middle of an empty
    // rectangle would not lie on the entry, and the double-click would miss it.
    const QRect second = book->List1()->visualItemRect(book->List1()->item(1));
    DoubleClick(book->List1()->viewport(), second.center());
    QVERIFY(player_->playTimer()->isActive());
    QCOMPARE(book->selectedIndex(), 1);
    QVERIFY(book->isVisible());
    // Stopped so that the last check sees the timer started by Enter and not this one still
    // running.
    player_->playTimer()->stop();

    // Enter in the list is the keyboard's double-click.
    Select(*book, 0);
    QTest::keyClick(book->List1(), Qt::Key_Return);
    QVERIFY(player_->playTimer()->isActive());
    player_->playTimer()->stop();
}

void BookTest::unreadableBookIsReadOnly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("it is a folder");
    QTest::newRow("a link to itself") << QStringLiteral("loop") << QStringLiteral("leads to no file");
    // Opening a FIFO without a writer can block, and /dev/zero in the next row gives bytes without
    // end, so a book that just tried to read them might not come back.
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << QStringLiteral("FIFO");
    QTest::newRow("a link to /dev/zero") << QStringLiteral("zero") << QStringLiteral("device");
    QTest::newRow("a file without read permission") << QStringLiteral("mode") << QString();
}

void BookTest::unreadableBookIsReadOnly()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = folder_->filePath(kListFile);
    const QByteArray name = QFile::encodeName(path);
    std::optional<testing::OrdinaryUser> user;
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
        // A file inside the folder, looked for again at the end, shows that the folder was neither
        // removed nor replaced.
        QFile inside(QDir(path).filePath(QStringLiteral("keep")));
        QVERIFY(inside.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("loop")) {
        // The target is relative and is the link's own name, so following it leads back to the
        // link.
        QVERIFY(QFile::link(kListFile, path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        folder_->write(kListFile, ListFile({{"A", "/m/a"}}));
        // Writing stays allowed and only reading is denied. A save would therefore get through,
        // and the book has to hold back by itself.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        // Root reads a file whatever its mode, so this case needs an ordinary user and is skipped
        // where it cannot have one.
        user.emplace(folder_->path());
        if (!user->failure().isEmpty()) {
            QSKIP(qPrintable(user->failure()));
        }
        // The case means something only if the file really cannot be read, so that is tried first.
        QFile probe(path);
        if (probe.open(QIODevice::ReadOnly)) {
            QSKIP("permissions do not stop this user from reading");
        }
    }
    struct stat before = {};
    // Looks at the name itself. Following it would fail for the link to itself and would describe
    // the device for /dev/zero.
    QCOMPARE(::lstat(name.constData(), &before), 0);

    // Opens as any book does, with its placement and colour, and says why it is empty.
    player_->VSElastic1()->setBackColor(QColor(0, 128, 0));
    auto* book = new config(player_.get());
    QCOMPARE(book->pos(), player_->screen()->geometry().topLeft());
    QCOMPARE(book->VSElastic1()->backColor(), QColor(0, 128, 0));
    QCOMPARE(boxes_->shown.size(), 1);
    QCOMPARE(boxes_->shown.constFirst().kind, QStringLiteral("warning"));
    QVERIFY(boxes_->shown.constFirst().text.contains(QStringLiteral("could not be read")));
    QVERIFY(boxes_->shown.constFirst().text.contains(QStringLiteral("will not be saved")));
    QVERIFY(boxes_->shown.constFirst().text.contains(path));
    QVERIFY2(boxes_->shown.constFirst().text.contains(reason), qPrintable(boxes_->shown.constFirst().text));
    QCOMPARE(book->List1()->count(), 0);

    // Every way of adding and deleting is refused, said each time, before the chooser
    // is asked; the typed title stays.
    book->show();
    QVERIFY(QTest::qWaitForWindowActive(book));
    book->Text1()->setFocus();
    QTest::keyClicks(book->Text1(), QStringLiteral("New"));
    // Button, Enter and Tab are three ways to add the same title. It is still in the box for each
    // because the one before was refused.
    book->CUAToolButton(7)->click();
    QTest::keyClick(book->Text1(), Qt::Key_Return);
    QTest::keyClick(book->Text1(), Qt::Key_Tab);
    QMimeData dropped;
    dropped.setData(QStringLiteral("text/uri-list"),
                    "file://" + QFile::encodeName(video(QStringLiteral("new.mkv"))).toPercentEncoding("/") +
                        "\r\n");
    const QPoint at = book->List1()->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(book->List1()->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(book->List1()->viewport(), &drop);
    // Nothing is selected in the empty list. In a writable book this click would ask and say
    // nothing; here it still has to bring the refusal.
    book->CUAToolButton(3)->click();
    book->List1()->setFocus();
    QTest::keyClick(book->List1(), Qt::Key_Delete);
    QVERIFY(ChooserDialog() == nullptr);
    QCOMPARE(book->List1()->count(), 0);
    QCOMPARE(book->Text1()->text(), QStringLiteral("New"));
    // One warning at load and six refusals: add button, Enter, Tab, drop, delete button and Delete
    // key.
    QCOMPARE(boxes_->shown.size(), 7);
    for (qsizetype i = 1; i < boxes_->shown.size(); ++i) {
        const auto& refusal = boxes_->shown.at(i);
        QCOMPARE(refusal.kind, QStringLiteral("warning"));
        QVERIFY(refusal.text.contains(path));
        QVERIFY2(refusal.text.contains(QStringLiteral("read-only")), qPrintable(refusal.text));
    }

    // Closing writes nothing and says nothing: the name is as it was.
    Close(book);
    QCOMPARE(boxes_->shown.size(), 7);
    struct stat after = {};
    QCOMPARE(::lstat(name.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    // Without the System filter Qt leaves out FIFOs and links that lead nowhere. The list also
    // shows that no temporary file was left in the folder.
    QCOMPARE(QDir(folder_->path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{kListFile});
    if (kind == QLatin1String("folder")) {
        QVERIFY(QFile::exists(QDir(path).filePath(QStringLiteral("keep"))));
    } else if (kind == QLatin1String("mode")) {
        // Made readable again so that the test itself can compare the content.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(folder_->read(kListFile), ListFile({{"A", "/m/a"}}));
    }
}

void BookTest::failedClosingSaveCanBeRetried()
{
    folder_->write(kListFile, ListFile({{"A", "/m/a"}, {"B", "/m/b"}}));
    const QString path = folder_->filePath(kListFile);
    const auto blockTheName = [&path] {
        // Something that cannot be replaced by a file takes the list file's place.
        QVERIFY(QFile::remove(path));
        // The file's name now belongs to a folder with another folder in it. A file cannot be
        // renamed over a folder, and as it is not empty, a plain rmdir would not clear the way
        // either.
        QVERIFY(QDir().mkpath(QDir(path).filePath(QStringLiteral("inside"))));
    };
    const auto freeTheName = [&path] { QVERIFY(QDir(path).removeRecursively()); };

    // A deletion whose save fails is told once; at closing the save is offered again,
    // and again while Retry does not help; Cancel leaves the place as it was.
    auto* book = new config(player_.get());
    // Done after the load. Blocked earlier, the book would open read-only and refuse the deletion
    // instead of failing to save it.
    blockTheName();
    Select(*book, 0);
    book->CUAToolButton(3)->click();
    // The question about the deletion, then the warning about the failed save.
    QCOMPARE(boxes_->shown.size(), 2);
    QCOMPARE(boxes_->shown.at(1).kind, QStringLiteral("warning"));
    // Retry is answered once and Cancel after that, so the save at closing asks twice, at indices
    // 2 and 3.
    boxes_->retries = 1;
    Close(book);
    QCOMPARE(boxes_->shown.size(), 4);
    for (int i : {2, 3}) {
        QCOMPARE(boxes_->shown.at(i).kind, QStringLiteral("retry"));
        QVERIFY(boxes_->shown.at(i).text.contains(path));
        QVERIFY(boxes_->shown.at(i).text.contains(QStringLiteral("could not be saved")));
        QVERIFY(boxes_->shown.at(i).text.contains(QStringLiteral("not in it")));
    }
    QVERIFY(QFileInfo::exists(QDir(path).filePath(QStringLiteral("inside"))));
    // No half-written file is left beside it.
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // The user mends the fault while asked, and Retry saves.
    freeTheName();
    folder_->write(kListFile, ListFile({{"A", "/m/a"}, {"B", "/m/b"}}));
    boxes_->shown.clear();
    book = new config(player_.get());
    blockTheName();
    Select(*book, 0);
    book->CUAToolButton(3)->click();
    boxes_->retries = 1;
    // Runs while the retry box is up, so the name is free when Retry is answered. The second
    // attempt then succeeds and one retry box is enough: question, warning, retry.
    boxes_->whileAsked = freeTheName;
    Close(book);
    QCOMPARE(boxes_->shown.size(), 3);
    QCOMPARE(boxes_->shown.at(2).kind, QStringLiteral("retry"));
    QCOMPARE(folder_->read(kListFile), ListFile({{"B", "/m/b"}}));
}

void BookTest::savedAfterEveryChangeAndAFailingSaveToldOnce()
{
    folder_->write(kListFile, ListFile({{"A", "/m/a"}, {"B", "/m/b"}}));
    auto* book = new config(player_.get());
    const QString c = video(QStringLiteral("c.mkv"));

    // Each add and each delete is on disk at once, while the book stays open.
    book->Text1()->setText(QStringLiteral("C"));
    AnswerChooser(c);
    book->CUAToolButton(7)->click();
    QCOMPARE(folder_->read(kListFile),
             ListFile({{"A", "/m/a"}, {"B", "/m/b"}}) + "C\r\n" + QFile::encodeName(c) + "\r\n\r\n");
    Select(*book, 0);
    book->CUAToolButton(3)->click();
    QCOMPARE(folder_->read(kListFile),
             ListFile({{"B", "/m/b"}}) + "C\r\n" + QFile::encodeName(c) + "\r\n\r\n");
    QCOMPARE(boxes_->shown.size(), 1); // the question only

    // The file's place is taken by something that cannot be replaced: the first
    // failing save is told, the next ones in a row are not, and nothing is lost.
    const QString path = folder_->filePath(kListFile);
    QVERIFY(QFile::remove(path));
    // An empty folder here, so a single rmdir frees the name later.
    QVERIFY(QDir().mkdir(path));
    for (const QString& title : {QStringLiteral("D"), QStringLiteral("E")}) {
        book->Text1()->setText(title);
        AnswerChooser(video(title + QStringLiteral(".mkv")));
        book->CUAToolButton(7)->click();
    }
    Select(*book, 0);
    book->CUAToolButton(3)->click();
    // The add of D, the add of E and this deletion all failed to save, yet there is one warning,
    // at index 1. The other two boxes are questions, from the deletion of A and from this one.
    QCOMPARE(boxes_->shown.size(), 3);
    QCOMPARE(boxes_->shown.at(1).kind, QStringLiteral("warning"));
    QVERIFY(boxes_->shown.at(1).text.contains(QStringLiteral("could not be saved")));
    QCOMPARE(boxes_->shown.at(2).kind, QStringLiteral("confirm"));
    QCOMPARE(Titles(*book), (QStringList{"C", "D", "E"}));

    // Once the place is free again, the next save writes every entry kept meanwhile.
    QVERIFY(QDir().rmdir(path));
    // Nothing has changed since the last attempt, but that attempt failed, so closing still has a
    // save to make. It works now and therefore asks nothing.
    Close(book);
    QCOMPARE(boxes_->shown.size(), 3);
    QCOMPARE(folder_->read(kListFile), "C\r\n" + QFile::encodeName(c) + "\r\n\r\nD\r\n" +
                                           QFile::encodeName(video(QStringLiteral("D.mkv"))) +
                                           "\r\n\r\nE\r\n" +
                                           QFile::encodeName(video(QStringLiteral("E.mkv"))) + "\r\n\r\n");

    // A failure after a save that worked is told again.
    book = new config(player_.get());
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));
    Select(*book, 0);
    book->CUAToolButton(3)->click();
    // The three boxes from before, this deletion's question and a new warning: the save that
    // worked in between has ended the silence.
    QCOMPARE(boxes_->shown.size(), 5);
    QCOMPARE(boxes_->shown.at(4).kind, QStringLiteral("warning"));
    QVERIFY(boxes_->shown.at(4).text.contains(QStringLiteral("could not be saved")));
    // Freed before closing, so that the closing save succeeds and no retry box is added to the
    // five.
    QVERIFY(QDir().rmdir(path));
    Close(book);
    QCOMPARE(boxes_->shown.size(), 5);
}

void BookTest::nameNotValidUtf8StoredByteForByte()
{
    // A Latin-1 name, as old archives and FAT media hold them: listed readably by the
    // chooser, and the book stores the name's own bytes.
    const QByteArray folder = QFile::encodeName(videos_->path());
    const QByteArray name = "caf\xe9 \xff.avi";
    const QByteArray path = folder + '/' + name;
    // Made by the system call because a name passed through QString would be encoded anew, and the
    // single bytes E9 and FF would not come out as they are. If open fails, close gets -1 and
    // fails too, so the one check covers both.
    QVERIFY(::close(::open(path.constData(), O_CREAT | O_WRONLY, 0600)) == 0);
    // The temporary folder's own clean-up reads names decoded and would miss this one.
    const std::unique_ptr<const char, std::function<void(const char*)>> removed(
        path.constData(), [](const char* file) { ::unlink(file); });

    auto* book = new config(player_.get());
    book->Text1()->setText(QStringLiteral("Caf\u00e9"));
    // Runs while the click below is waiting in the chooser, so it has to be set up first. It goes
    // to the folder by its bytes, finds the file by the name as shown, one character per byte, and
    // accepts it with the chooser's own button.
    testing::WhenChooserShown([&folder](modlg* dialog) {
        QVERIFY(dialog == ChooserDialog() && dialog->isVisible());
        QVERIFY(dialog->Dir1()->setNativePath(folder));
        const QList<QListWidgetItem*> found =
            dialog->File1()->findItems(QStringLiteral("caf\u00e9 \u00ff.avi"), Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        dialog->File1()->setCurrentItem(found.constFirst());
        dialog->Cmd_Disp()->click();
    });
    book->CUAToolButton(7)->click();
    QVERIFY(ChooserDialog()->isHidden());
    QCOMPARE(gChooserResult, path);
    QCOMPARE(gMoviePaths.at(0), path);
    // The same letter is stored in two ways in one entry: the typed title as UTF-8, C3 A9, and the
    // path with the file's own byte E9.
    QCOMPARE(folder_->read(kListFile), "Caf\xc3\xa9\r\n" + path + "\r\n\r\n");
    Close(book);
    QCOMPARE(folder_->read(kListFile), "Caf\xc3\xa9\r\n" + path + "\r\n\r\n");
}

void BookTest::fullBookRefusesAnotherEntry()
{
    QList<MovieEntry> full;
    for (int i = 0; i < kMovieSlots; ++i) {
        full.append({"Title " + QByteArray::number(i), "/m/" + QByteArray::number(i)});
    }
    folder_->write(kListFile, WriteMovieList(full));
    auto* book = new config(player_.get());
    QCOMPARE(book->List1()->count(), kMovieSlots);
    // The entries count from 0, so the last of 1001 slots holds /m/1000.
    QCOMPARE(gMoviePaths.at(kMovieSlots - 1), QByteArray("/m/1000"));
    QVERIFY(boxes_->shown.isEmpty());

    book->Text1()->setText(QStringLiteral("One too many"));
    // No chooser answer is queued, because the book has to notice that it is full before it opens
    // the chooser.
    book->CUAToolButton(7)->click();
    QCOMPARE(boxes_->shown.size(), 1);
    QVERIFY(boxes_->shown.constFirst().text.contains(QStringLiteral("full")));
    QVERIFY(ChooserDialog() == nullptr);
    QCOMPARE(book->List1()->count(), kMovieSlots);
    QCOMPARE(book->Text1()->text(), QStringLiteral("One too many"));

    // After a deletion there is room again, at the end.
    Select(*book, 0);
    book->CUAToolButton(3)->click();
    AnswerChooser(video(QStringLiteral("last.mkv")));
    // The refused title is still in the box, so it is the one added once row 0 has made room.
    book->CUAToolButton(7)->click();
    QCOMPARE(book->List1()->count(), kMovieSlots);
    QCOMPARE(book->List1()->item(kMovieSlots - 1)->text(), QStringLiteral("One too many"));
    QCOMPARE(gMoviePaths.at(kMovieSlots - 1), QFile::encodeName(video(QStringLiteral("last.mkv"))));
}

void BookTest::entriesBeyondCapacityAreKept()
{
    QList<MovieEntry> many;
    // Two more than there are slots: 1003 entries, numbered 0 to 1002, of which the last shown is
    // 1000.
    for (int i = 0; i < kMovieSlots + 2; ++i) {
        many.append({"Title " + QByteArray::number(i), "/m/" + QByteArray::number(i)});
    }
    const QByteArray original = WriteMovieList(many);
    folder_->write(kListFile, original);

    auto* book = new config(player_.get());
    QCOMPARE(book->List1()->count(), kMovieSlots);
    QCOMPARE(book->List1()->item(kMovieSlots - 1)->text(), QStringLiteral("Title 1000"));
    QCOMPARE(boxes_->shown.size(), 1);
    QCOMPARE(boxes_->shown.constFirst().kind, QStringLiteral("notice"));
    // The notice gives the number of entries in the file, not that of the two left out.
    QVERIFY(boxes_->shown.constFirst().text.contains(QStringLiteral("1003")));
    Close(book);
    QCOMPARE(folder_->read(kListFile), original);
    QCOMPARE(boxes_->shown.size(), 1);

    // Deleting a shown entry keeps the ones beyond, after the shown ones.
    book = new config(player_.get());
    Select(*book, 0);
    book->CUAToolButton(3)->click();
    Close(book);
    // Everything but entry 0 is in the file, in the old order, with 1001 and 1002 still at the end
    // although the list did not show them at load.
    QCOMPARE(folder_->read(kListFile), WriteMovieList(many.mid(1)));
}

void BookTest::printing()
{
    // The printed form of an entry, exactly; the PDF's text below loses double blanks.
    QCOMPARE(CatalogueLines({{"Title", "/m/\xc3\xa9.mkv"}}),
             (QStringList{QStringLiteral("Title"), QStringLiteral("--------  /m/\u00e9.mkv")}));

    const QString pdf = QDir(videos_->path()).filePath(QStringLiteral("book.pdf"));
    PdfPrinters printers(pdf);

    // An empty book still prints one, empty, document.
    auto* book = new config(player_.get());
    book->CUAToolButton(2)->click();
    // The document is made on another thread, so the PDF can be read only after this wait. The
    // same holds for the second print.
    QVERIFY(WaitForPrints(10000));
    QCOMPARE(printers.requests.load(), 1);
    QVERIFY(QFileInfo(pdf).size() > 0);
    // Equal to no lines at all only if pdftotext really ran; its failure gives the marker text,
    // which would be one line.
    QCOMPARE(TextLines(PdfText(pdf)), QStringList());
    Close(book);

    // Two lines per entry, in order, and nothing else; a long book goes on over pages.
    QList<MovieEntry> entries;
    QStringList expected;
    for (int i = 0; i < 150; ++i) {
        entries.append({"Movie " + QByteArray::number(i), "/films/movie" + QByteArray::number(i) + ".mkv"});
        // One blank after the dashes, where CatalogueLines puts two, because TextLines folds them.
        expected << QStringLiteral("Movie %1").arg(i) << QStringLiteral("-------- /films/movie%1.mkv").arg(i);
    }
    folder_->write(kListFile, WriteMovieList(entries));
    // The first PDF is removed so that the text read later can only come from the second print.
    QFile::remove(pdf);
    book = new config(player_.get());
    book->CUAToolButton(2)->click();
    QVERIFY(WaitForPrints(10000));
    const QString text = PdfText(pdf);
    QCOMPARE(TextLines(text), expected);
    // pdftotext ends each page with a form feed, the last one included, so a single page would
    // give just one.
    QVERIFY(text.count(QLatin1Char('\f')) >= 2); // more than one page
    QVERIFY(boxes_->shown.isEmpty());
    Close(book);
}

void BookTest::printingWithoutPrinterDoesNothing()
{
    PdfPrinters none{QString()};
    folder_->write(kListFile, ListFile({{"A", "/m/a"}}));
    auto* book = new config(player_.get());
    book->CUAToolButton(2)->click();
    QVERIFY(WaitForPrints(10000));
    // The request shows that the click got as far as asking for a printer. Without this check a
    // button that did nothing would pass too.
    QCOMPARE(none.requests.load(), 1);
    QVERIFY(boxes_->shown.isEmpty());
    Close(book);
}

void BookTest::helpButtons()
{
    folder_->write(QStringLiteral("movie.html"), "<html></html>");
    // Takes the place of starting real programs: the command is noted and no browser opens.
    testing::RecordingProgramStarter programs;
    auto* book = new config(player_.get());
    book->CUAToolButton(5)->click();
    // Comes while the launcher of the first click is still open, so it must not start a second
    // program.
    book->CUAToolButton(5)->click();
    QCOMPARE(programs.started.size(), 1);
    QCOMPARE(programs.started.constFirst(),
             (QStringList{QStringLiteral("xdg-open"), folder_->filePath(QStringLiteral("movie.html"))}));
    // The launcher closes by itself after a while. Only then does another click start the program
    // again.
    QTRY_VERIFY_WITH_TIMEOUT(hlp::openLauncher() == nullptr, 2000);
    book->CUAToolButton(5)->click();
    QCOMPARE(programs.started.size(), 2);
    // Waited for once more so that no launcher is left over when the book closes and the next test
    // starts.
    QTRY_VERIFY_WITH_TIMEOUT(hlp::openLauncher() == nullptr, 2000);
    Close(book);
}

// Makes a full QApplication, which the widgets need; the test therefore has to have a display or a
// Qt platform that plays one.
QTEST_MAIN(BookTest)

#include "test_book.moc"
