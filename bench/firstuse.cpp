// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The first use of the chooser and of the movie book in a run: the first open of either
// starts loading the video engine in the background, and nothing shown may wait for
// that load. Against the same first open in a run where the engine was loaded before
// (what the first open costs of itself: the dialog's first fonts, icons and styles).
// Each run is a process of its own, as the engine loads once a process: the player
// window is shown and left idle, then the chooser is opened from the open button until
// it is painted, or the movie book from its button until its list is painted.
//
//   bench_firstuse [--quick] [--runs N]
//   bench_firstuse --child chooser|book cold|loaded FOLDER    (internal) one run, prints ms

#include "base/paths.h"
#include "base/seams.h"
#include "book/config.h"
#include "book/movielist.h"
#include "controls/toolbutton.h"
#include "controls/videoengine.h"
#include "player/movies.h"
#include "support/benchsupport.h"
#include "support/inprocess.h"
#include "support/quietmessages.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace bench;

namespace {

void Idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The chooser is modal: it is caught at its first paint, from inside its own loop,
// and closed there.
class ChooserWatch final : public QObject
{
public:
    ChooserWatch() { qApp->installEventFilter(this); }
    ~ChooserWatch() override { qApp->removeEventFilter(this); }
    ChooserWatch(const ChooserWatch&) = delete;
    ChooserWatch& operator=(const ChooserWatch&) = delete;

    double paintedMs = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && paintedMs == 0) {
            auto* widget = qobject_cast<QWidget*>(watched);
            auto* dialog = widget != nullptr ? qobject_cast<QDialog*>(widget->window()) : nullptr;
            if (dialog != nullptr) {
                paintedMs = NowMs();
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        }
        return false;
    }
};

double OpenChooser(movies& player)
{
    ChooserWatch watch;
    const double start = NowMs();
    QTimer::singleShot(5000, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    player.CUAToolButton(1)->click();
    if (watch.paintedMs == 0) {
        Fail(QStringLiteral("the chooser was not painted"));
    }
    return watch.paintedMs - start;
}

double OpenBook(movies& player)
{
    const double start = NowMs();
    player.CUAToolButton(4)->click();
    const QPointer<config> book = player.movieBook();
    if (book == nullptr) {
        Fail(QStringLiteral("the movie book did not open"));
    }
    WaitUntilPainted(book->List1()->viewport());
    const double ms = NowMs() - start;
    book->CUAToolButton(4)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

int RunChild(int argc, char* argv[], const QString& what, bool engineLoaded, const QString& folder)
{
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QuietMessages messages;
    NoOtherCopies instances;
    SetInstances(&instances);
    SetProgramFolder(folder);
    QDir::setCurrent(folder);
    movies player;
    if (!player.load()) {
        Fail(QStringLiteral("the player window did not start"));
    }
    player.show();
    if (engineLoaded) {
        QString error;
        if (VideoEngineVersion(&error).isEmpty()) {
            Fail(QStringLiteral("the engine did not load: %1").arg(error));
        }
    }
    // Left idle after start-up, as a user looks before clicking.
    Idle(500);
    const double ms = what == QLatin1String("chooser") ? OpenChooser(player) : OpenBook(player);
    if (messages.shown != 0) {
        Fail(QStringLiteral("a message box came up"));
    }
    std::printf("%.3f\n", ms);
    return 0;
}

// A folder as a user's: 100 clips for the chooser to list, a book of 100 entries.
void FillFolder(const QString& folder)
{
    QList<MovieEntry> entries;
    for (int i = 0; i < 100; ++i) {
        const QByteArray name = "Episode " + QByteArray::number(i + 1) + ".mkv";
        QFile clip(QDir(folder).filePath(QString::fromLatin1(name)));
        if (!clip.open(QIODevice::WriteOnly)) {
            Fail(QStringLiteral("could not make %1").arg(clip.fileName()));
        }
        entries.append({"Episode " + QByteArray::number(i + 1), QFile::encodeName(folder) + '/' + name});
    }
    QFile book(QDir(folder).filePath(QStringLiteral("movies.txt")));
    const QByteArray content = WriteMovieList(entries);
    if (!book.open(QIODevice::WriteOnly) || book.write(content) != content.size()) {
        Fail(QStringLiteral("could not write %1").arg(book.fileName()));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        return RunChild(argc, argv, QString::fromLocal8Bit(argv[2]), std::strcmp(argv[3], "loaded") == 0,
                        QString::fromLocal8Bit(argv[4]));
    }
    const Options options = ParseOptions(argc, argv, "");
    XServer server;
    QTemporaryDir folder(QDir(BinFolder()).filePath(QStringLiteral("bench-firstuse-XXXXXX")));
    if (!folder.isValid()) {
        Fail(QStringLiteral("no temporary folder"));
    }
    FillFolder(folder.path());

    const int runs = options.quick ? 1 : options.runs;
    const auto once = [&](const char* what, const char* engine) {
        Child child;
        if (!child.start(QString::fromLocal8Bit(argv[0]),
                         {QStringLiteral("--child"), QString::fromLatin1(what), QString::fromLatin1(engine),
                          folder.path()},
                         server.environment(), true)) {
            Fail(QStringLiteral("could not start a run"));
        }
        const Child::Result result = child.wait(60000);
        bool read = false;
        const double ms = child.output().trimmed().toDouble(&read);
        if (!result.exited || result.code != 0 || !read) {
            Fail(QStringLiteral("a run of the %1 failed").arg(QString::fromLatin1(what)));
        }
        return ms;
    };
    for (const char* what : {"chooser", "book"}) {
        std::vector<double> cold;
        std::vector<double> loaded;
        for (int run = 0; run < options.warmups + runs; ++run) {
            // Alternating, so that neither side always runs on a warmer cache.
            const bool coldFirst = run % 2 == 0;
            const double a = once(what, coldFirst ? "cold" : "loaded");
            const double b = once(what, coldFirst ? "loaded" : "cold");
            if (run >= options.warmups) {
                cold.push_back(coldFirst ? a : b);
                loaded.push_back(coldFirst ? b : a);
            }
        }
        const bool chooser = std::strcmp(what, "chooser") == 0;
        PrintRow({chooser
                      ? QStringLiteral("Chooser, 100 files: first open, the engine loading meanwhile")
                      : QStringLiteral("Movie book, 100 entries: first open, the engine loading meanwhile"),
                  QStringLiteral("ms"), Median(cold), Median(loaded), 1.2,
                  QStringLiteral("the same with the engine loaded before"),
                  QStringLiteral("median of %1 runs, each a process").arg(runs)},
                 options.quick);
    }
    return 0;
}
