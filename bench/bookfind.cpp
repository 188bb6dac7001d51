// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The movie book's find line: from a key pressed in it until the window has painted
// what the key found (the line and the list, flushed to the X server), in a book of
// 1001 entries, its capacity. Side by side with a bare QListWidget of the same titles
// and size whose own keyboard search a key moves, and against 16 ms, one frame at
// 60 Hz. One process on a private X server.
//
// Each key is checked: the book's selection holds the text typed, the bare list's
// entry starts with the letter; and the book's file is byte for byte as it was.
//
//   bench_bookfind [--quick] [--runs N]

#include "book/bookfind.h"
#include "base/paths.h"
#include "base/seams.h"
#include "book/config.h"
#include "book/movielist.h"
#include "book/titlefind.h"
#include "support/benchsupport.h"
#include "support/inprocess.h"
#include "support/quietmessages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <vector>

using namespace bench;

namespace {

constexpr int kEntries = 1001;
constexpr double kFrameMs = 1000.0 / 60;
constexpr double kTypingGapMs = 30;

QList<MovieEntry> MakeBook()
{
    static const char* const kShows[] = {"Summer holiday", "Grandma's 80th birthday",
                                         "F\xc3\xaate de l'\xc3\xa9t\xc3\xa9", "No\xc3\xabl chez Mamie",
                                         "Trip to the mountains"};
    QList<MovieEntry> list;
    for (int i = 0; i < kEntries; ++i) {
        const QByteArray year = QByteArray::number(1990 + i % 35);
        list.append(
            {QByteArray(kShows[i % 5]) + ' ' + year + ", tape " + QByteArray::number(i + 1),
             "/home/viewer/Videos/tape-" + QByteArray::number(i + 1).rightJustified(4, '0') + ".mp4"});
    }
    return list;
}

// Counts the paints of any widget.
class PaintWatch final : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// A key pressed and let go in `target`, until the window has painted what it changed.
double KeyToPaint(QWidget* target, Qt::Key key, const QString& text, PaintWatch& watch)
{
    // Keys a moment apart, as typed: the bare list's search takes each as a search of its own.
    const double idle = NowMs() + kTypingGapMs;
    while (NowMs() < idle) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const int before = watch.paints;
    const double start = NowMs();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
    // The repaint is a posted request; handling it paints and flushes the window.
    QCoreApplication::sendPostedEvents();
    const double until = start + 2000;
    while (watch.paints == before && NowMs() < until) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (watch.paints == before) {
        Fail(QStringLiteral("a key was not painted within 2 s (%1 in %2)")
                 .arg(text, target->metaObject()->className()));
    }
    return NowMs() - start;
}

// The keys of one round in the find line: a text typed, then the next matches.
struct Key
{
    Qt::Key key;
    QString text;
};

std::vector<Key> FindKeys()
{
    std::vector<Key> keys;
    for (const QChar c : QStringLiteral("ete 20")) {
        keys.push_back({c == QLatin1Char(' ') ? Qt::Key_Space : static_cast<Qt::Key>(c.toUpper().unicode()),
                        QString(c)});
    }
    for (int i = 0; i < 5; ++i) {
        keys.push_back({Qt::Key_Return, QStringLiteral("\r")});
    }
    return keys;
}

// A book opened afresh, as the user opens it: its first key folds every title.
std::vector<double> RunBook(PaintWatch& watch)
{
    config book(nullptr);
    book.show();
    book.activateWindow();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (book.List1()->count() != kEntries) {
        Fail(
            QStringLiteral("the movie book lists %1 of %2 entries").arg(book.List1()->count()).arg(kEntries));
    }
    std::vector<double> times;
    QLineEdit* line = book.findChild<BookFind*>()->line();
    book.findChild<BookFind*>()->open();
    for (const Key& key : FindKeys()) {
        times.push_back(KeyToPaint(line, key.key, key.text, watch));
        const int row = book.selectedIndex();
        if (row < 0 || !TitleContains(book.List1()->item(row)->text(), line->text())) {
            Fail(QStringLiteral("the find line did not select a title holding \"%1\"").arg(line->text()));
        }
    }
    return times;
}

std::vector<double> RunBare(QListWidget& list, PaintWatch& watch, std::size_t keys)
{
    std::vector<double> times;
    list.setFocus();
    for (std::size_t i = 0; i < keys; ++i) {
        const int before = list.currentRow();
        times.push_back(KeyToPaint(&list, Qt::Key_S, QStringLiteral("s"), watch));
        if (list.currentRow() == before || !list.currentItem()->text().startsWith(QLatin1Char('S'))) {
            Fail(QStringLiteral("the bare list's search did not move"));
        }
    }
    return times;
}

} // namespace

int main(int argc, char* argv[])
{
    const Options options = ParseOptions(argc, argv, "");
    XServer server;
    UseServer(server);
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // Each key a search of its own, as a user's keys a moment apart are.
    QApplication::setKeyboardInputInterval(1);
    QuietMessages messages;
    NoOtherCopies instances;
    SetInstances(&instances);

    QTemporaryDir folder(QDir(BinFolder()).filePath(QStringLiteral("bench-bookfind-XXXXXX")));
    if (!folder.isValid()) {
        Fail(QStringLiteral("no temporary program folder"));
    }
    SetProgramFolder(folder.path());
    const QList<MovieEntry> entries = MakeBook();
    {
        QFile out(folder.filePath(QStringLiteral("movies.txt")));
        const QByteArray content = WriteMovieList(entries);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size()) {
            Fail(QStringLiteral("could not write the movie book"));
        }
    }

    // Beside the book, the size of its list.
    QListWidget bare;
    for (const MovieEntry& entry : entries) {
        bare.addItem(QString::fromUtf8(entry.title));
    }
    {
        const config book(nullptr);
        bare.resize(book.List1()->size());
        bare.move(0, book.height() + 40);
    }
    bare.show();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    PaintWatch watch;
    application.installEventFilter(&watch);

    const int rounds = options.quick ? 1 : options.runs * 3;
    std::vector<double> found;
    std::vector<double> searched;
    const std::size_t keys = FindKeys().size();
    for (int round = 0; round < options.warmups + rounds; ++round) {
        // Alternating order, so that neither side always runs on a warmer cache.
        std::vector<double> mine;
        std::vector<double> theirs;
        if (round % 2 == 0) {
            mine = RunBook(watch);
            bare.activateWindow();
            theirs = RunBare(bare, watch, keys);
        } else {
            bare.activateWindow();
            theirs = RunBare(bare, watch, keys);
            mine = RunBook(watch);
        }
        if (round >= options.warmups) {
            found.insert(found.end(), mine.begin(), mine.end());
            searched.insert(searched.end(), theirs.begin(), theirs.end());
        }
    }
    if (messages.shown != 0) {
        Fail(QStringLiteral("a message box came up"));
    }
    QFile written(folder.filePath(QStringLiteral("movies.txt")));
    if (!written.open(QIODevice::ReadOnly) || written.readAll() != WriteMovieList(entries)) {
        Fail(QStringLiteral("the movie book's file changed on the way"));
    }

    const QString median = QStringLiteral("median of %1 keys").arg(found.size());
    PrintRow({QStringLiteral("Movie book, %1 entries: find line, key to paint").arg(kEntries),
              QStringLiteral("ms"), Median(found), Median(searched), 2.0,
              QStringLiteral("bare QListWidget's own keyboard search"), median},
             options.quick);
    // The goal is for every key, the first after opening (which folds the titles) included.
    PrintRow({QStringLiteral("Movie book, %1 entries: find line, slowest key to paint").arg(kEntries),
              QStringLiteral("ms"), *std::max_element(found.begin(), found.end()), kFrameMs, 1.0,
              QStringLiteral("one frame at 60 Hz"), QStringLiteral("of %1 keys").arg(found.size())},
             options.quick);
    return 0;
}
