// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The movie book: opened from the player window's button (movies.txt read, the list
// filled, the window shown and painted) and closed with its exit button (the file
// saved, the window gone), side by side with a bare program that reads the same file,
// fills a QListWidget of the same size with the same titles, shows and paints it,
// then writes the same bytes back with QSaveFile and deletes the list. Books of 10,
// 100 and 1001 entries (the book's capacity), in turn in this one process on a
// private X server, in a program folder on disk as a user's would be.
//
// Every run checks that both sides list every entry and that the file reads back
// byte for byte as it was.
//
//   bench_book [--quick] [--runs N]

#include "base/paths.h"
#include "base/seams.h"
#include "book/config.h"
#include "book/movielist.h"
#include "controls/toolbutton.h"
#include "player/movies.h"
#include "support/benchsupport.h"
#include "support/inprocess.h"
#include "support/quietmessages.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <vector>

using namespace bench;

namespace {

QByteArray MakeBook(int entries)
{
    static const char* const kShows[] = {"Summer holiday", "Grandma's 80th birthday", "School play",
                                         "Wedding of Anna and Tom", "Trip to the mountains"};
    QList<MovieEntry> list;
    for (int i = 0; i < entries; ++i) {
        const QByteArray show(kShows[i % 5]);
        const QByteArray year = QByteArray::number(1990 + i % 35);
        list.append({show + ' ' + year + ", tape " + QByteArray::number(i + 1),
                     "/home/viewer/Videos/" + show.toLower().replace(' ', '-').replace('\'', "") + '-' +
                         year + "/tape-" + QByteArray::number(i + 1).rightJustified(4, '0') + ".mp4"});
    }
    return WriteMovieList(list);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Times
{
    double openMs = 0;
    double closeMs = 0;
};

// The book as the user meets it: the player's "open movie book" button, then the
// book's exit button.
Times RunBook(movies& player, int entries, QSize* listSize)
{
    Times times;
    const double start = NowMs();
    player.CUAToolButton(4)->click();
    const QPointer<config> book = player.movieBook();
    if (book == nullptr) {
        Fail(QStringLiteral("the movie book did not open"));
    }
    WaitUntilPainted(book->List1()->viewport());
    times.openMs = NowMs() - start;
    if (book->List1()->count() != entries) {
        Fail(
            QStringLiteral("the movie book lists %1 of %2 entries").arg(book->List1()->count()).arg(entries));
    }
    *listSize = book->List1()->size();

    const double closing = NowMs();
    book->CUAToolButton(4)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    times.closeMs = NowMs() - closing;
    if (book != nullptr) {
        Fail(QStringLiteral("the movie book did not close"));
    }
    return times;
}

// What any program that lists the titles of the file and writes it back must do.
Times RunBare(const QString& file, int entries, QSize listSize)
{
    Times times;
    const double start = NowMs();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("the bare program could not read %1").arg(file));
    }
    const QByteArray data = in.readAll();
    in.close();
    auto* list = new QListWidget;
    const QList<QByteArray> lines = data.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); i += 3) {
        QByteArray title = lines.at(i);
        title.chop(title.endsWith('\r') ? 1 : 0);
        list->addItem(QString::fromLocal8Bit(title));
    }
    list->resize(listSize);
    list->show();
    WaitUntilPainted(list->viewport());
    times.openMs = NowMs() - start;
    if (list->count() != entries) {
        Fail(QStringLiteral("the bare list holds %1 of %2 entries").arg(list->count()).arg(entries));
    }

    const double closing = NowMs();
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        Fail(QStringLiteral("the bare program could not write %1").arg(file));
    }
    delete list;
    times.closeMs = NowMs() - closing;
    return times;
}

struct Size
{
    int entries = 0;
    std::vector<double> bookOpen, bookClose, bareOpen, bareClose;
};

// Milliseconds per entry added between two book sizes.
double PerEntry(double small, double large, int smallEntries, int largeEntries)
{
    return (large - small) / (largeEntries - smallEntries);
}

} // namespace

int main(int argc, char* argv[])
{
    const Options options = ParseOptions(argc, argv, "");
    XServer server;
    UseServer(server);
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QuietMessages messages;
    NoOtherCopies instances;
    SetInstances(&instances);

    // On disk, beside the build, not in memory: the save waits for the disk as it does
    // in a user's program folder.
    QTemporaryDir folder(QDir(BinFolder()).filePath(QStringLiteral("bench-book-XXXXXX")));
    if (!folder.isValid()) {
        Fail(QStringLiteral("no temporary program folder"));
    }
    SetProgramFolder(folder.path());
    const QString file = folder.filePath(QStringLiteral("movies.txt"));

    movies player;
    if (!player.load()) {
        Fail(QStringLiteral("the player window did not start"));
    }
    player.show();
    QApplication::processEvents();

    std::vector<Size> sizes;
    for (const int entries : options.quick ? std::vector<int>{10, 100} : std::vector<int>{10, 100, 1001}) {
        sizes.push_back({entries, {}, {}, {}, {}});
    }
    // Each open and close takes milliseconds: many more runs than the other benchmarks.
    const int runs = options.quick ? 1 : options.runs * 3;
    for (Size& size : sizes) {
        const QByteArray content = MakeBook(size.entries);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size()) {
            Fail(QStringLiteral("could not write %1").arg(file));
        }
        out.close();
        QSize listSize;
        for (int round = 0; round < options.warmups + runs; ++round) {
            // Alternating order, so that neither side always runs on a warmer cache;
            // the book goes first in the warm-up, which gives the bare list its size.
            Times book;
            Times bare;
            if (round % 2 == 0) {
                book = RunBook(player, size.entries, &listSize);
                bare = RunBare(file, size.entries, listSize);
            } else {
                bare = RunBare(file, size.entries, listSize);
                book = RunBook(player, size.entries, &listSize);
            }
            if (ReadAll(file) != content) {
                Fail(QStringLiteral("%1 changed on the way through the movie book").arg(file));
            }
            if (messages.shown != 0) {
                Fail(QStringLiteral("a message box came up"));
            }
            if (round >= options.warmups) {
                size.bookOpen.push_back(book.openMs);
                size.bookClose.push_back(book.closeMs);
                size.bareOpen.push_back(bare.openMs);
                size.bareClose.push_back(bare.closeMs);
            }
        }
    }

    const QString median = QStringLiteral("median of %1").arg(runs);
    const QString bare = QStringLiteral("bare QListWidget program");
    for (const Size& size : sizes) {
        PrintRow({QStringLiteral("Movie book, %1 entries: open (read, fill, show)").arg(size.entries),
                  QStringLiteral("ms"), Median(size.bookOpen), Median(size.bareOpen), 2.0, bare, median},
                 options.quick);
        PrintRow({QStringLiteral("Movie book, %1 entries: close (save)").arg(size.entries),
                  QStringLiteral("ms"), Median(size.bookClose), Median(size.bareClose), 2.0, bare, median},
                 options.quick);
    }
    // Linear growth: what each entry beyond the middle size adds, against what it adds
    // to the bare program.
    const Size& middle = sizes[sizes.size() - 2];
    const Size& largest = sizes.back();
    const QString range =
        QStringLiteral("from %1 to %2 entries, per entry").arg(middle.entries).arg(largest.entries);
    const auto growth = [&](const std::vector<double> Size::*times) {
        return 1000.0 *
               PerEntry(Median(middle.*times), Median(largest.*times), middle.entries, largest.entries);
    };
    PrintRow({QStringLiteral("Movie book, growth of open"), QStringLiteral("us"), growth(&Size::bookOpen),
              growth(&Size::bareOpen), 2.0, bare, range},
             options.quick);
    PrintRow({QStringLiteral("Movie book, growth of close"), QStringLiteral("us"), growth(&Size::bookClose),
              growth(&Size::bareClose), 2.0, bare, range},
             options.quick);
    return 0;
}
