// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// How long the chooser takes to show a folder's files, side by side with a bare
// QListWidget filled from the same folder listing, and how long a keystroke in the
// pattern box takes to refresh the list. Folders of 100 to 100,000 empty files.
//
//   bench_chooser            full run: medians of 7 alternating runs after a warm-up
//   bench_chooser --quick    tiny folders, two runs: keeps the program working in CI
//   bench_chooser --runs N --sizes 100,1000   fewer or more runs, chosen folder sizes

#include "chooser/filelist.h"
#include "chooser/folderlist.h"
#include "chooser/modlg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Settings
{
    std::vector<int> sizes;
    int runs = 0;
    int warmups = 0;
};

// Empty files, a third each .avi, .mkv and .txt, with names of varied case and length.
bool FillFolder(const QString& folder, int count)
{
    static const char* const kExtensions[] = {"avi", "MKV", "txt"};
    for (int i = 0; i < count; ++i) {
        const QByteArray name = QFile::encodeName(folder) + "/" +
                                QByteArray(i % 2 != 0 ? "Clip " : "holiday_") +
                                QByteArray::number(i * 7919 % count) + "." + kExtensions[i % 3];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) {
            return false;
        }
        ::close(fd);
    }
    return true;
}

double Milliseconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void Type(QWidget* widget, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// A list lays out new lines from a timer, and a paint before that shows the old ones:
// laid out and painted now, as the user will see it, with whatever else is waiting to
// be painted in the same window.
void ShowNow(QListWidget* list)
{
    list->doItemsLayout();
    list->viewport()->repaint();
}

struct Row
{
    int files = 0;
    int shown = 0;
    double chooser = 0; // (a)
    double bare = 0;    // (b)
    double slowestKey = 0;
    double typing = 0; // (c), the whole pattern
};

} // namespace

int main(int argc, char* argv[])
{
    // Runs headless where there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool quick = arguments.contains(QStringLiteral("--quick"));
    Settings settings = quick ? Settings{{10, 60}, 2, 1} : Settings{{100, 1000, 10000, 20000, 100000}, 7, 1};
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--runs")) {
            settings.runs = std::max(1, arguments.at(i + 1).toInt());
        } else if (arguments.at(i) == QLatin1String("--sizes")) {
            settings.sizes.clear();
            for (const QString& size : arguments.at(i + 1).split(QLatin1Char(','))) {
                if (size.toInt() > 0) {
                    settings.sizes.push_back(size.toInt());
                }
            }
        }
    }

    QTemporaryDir root;
    const QString empty = root.filePath(QStringLiteral("empty"));
    if (!root.isValid() || !QDir().mkpath(empty)) {
        std::fprintf(stderr, "bench_chooser: cannot make a temporary folder\n");
        return 1;
    }

    // The chooser as a requester meets it, shown; and a bare list of the same size.
    QDir::setCurrent(empty);
    modlg dialog;
    dialog.show();
    QListWidget bare;
    bare.setUniformItemSizes(true);
    bare.resize(dialog.File1()->size());
    bare.show();
    QApplication::processEvents();

    std::vector<Row> rows;
    for (const int size : settings.sizes) {
        const QString folder = root.filePath(QStringLiteral("files-%1").arg(size));
        if (!QDir().mkpath(folder) || !FillFolder(folder, size)) {
            std::fprintf(stderr, "bench_chooser: cannot fill %s\n", qPrintable(folder));
            return 1;
        }
        std::vector<double> chooser;
        std::vector<double> plain;
        std::vector<double> slowest;
        std::vector<double> typing;
        int shown = 0;
        for (int run = 0; run < settings.warmups + settings.runs; ++run) {
            const auto showChooser = [&] {
                dialog.Dir1()->setPath(empty);
                QApplication::processEvents();
                return Milliseconds([&] {
                    dialog.Dir1()->setPath(folder);
                    ShowNow(dialog.File1());
                });
            };
            const auto showBare = [&] {
                bare.clear();
                QApplication::processEvents();
                return Milliseconds([&] {
                    bare.addItems(
                        QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase));
                    ShowNow(&bare);
                });
            };
            // Alternating order, so that neither always runs on a warmer cache.
            double a = 0;
            double b = 0;
            if (run % 2 == 0) {
                a = showChooser();
                b = showBare();
            } else {
                b = showBare();
                a = showChooser();
            }
            shown = dialog.File1()->count();
            if (shown != bare.count()) {
                std::fprintf(stderr, "bench_chooser: the chooser lists %d files, the bare list %d\n", shown,
                             bare.count());
                return 1;
            }

            // (c) Typing "*.avi" over the selected "*.*", one key at a time.
            QLineEdit* pattern = dialog.pat();
            pattern->setText(QStringLiteral("*.*"));
            pattern->selectAll();
            QApplication::processEvents();
            double slowestKey = 0;
            double total = 0;
            for (const QChar c : QStringLiteral("*.avi")) {
                const double ms = Milliseconds([&] {
                    Type(pattern, Qt::Key(c.toUpper().unicode()), QString(c));
                    ShowNow(dialog.File1());
                });
                slowestKey = std::max(slowestKey, ms);
                total += ms;
            }
            if (pattern->text() != QLatin1String("*.avi")) {
                std::fprintf(stderr, "bench_chooser: typed \"%s\"\n", qPrintable(pattern->text()));
                return 1;
            }
            pattern->setText(QStringLiteral("*.*"));

            if (run >= settings.warmups) {
                chooser.push_back(a);
                plain.push_back(b);
                slowest.push_back(slowestKey);
                typing.push_back(total);
            }
        }
        rows.push_back({size, shown, Median(chooser), Median(plain), Median(slowest), Median(typing)});
        QDir(folder).removeRecursively();
    }

    std::printf("Chooser file list, medians of %d runs after %d warm-up (ms)%s\n", settings.runs,
                settings.warmups, quick ? " [quick: tiny folders, times mean nothing]" : "");
    std::printf("%8s  %12s  %12s  %7s  %14s  %12s  %9s\n", "files", "(a) chooser", "(b) bare", "a / b",
                "(c) worst key", "(c) *.avi", "c key / b");
    for (const Row& row : rows) {
        std::printf("%8d  %12.2f  %12.2f  %7.2f  %14.2f  %12.2f  %9.2f\n", row.files, row.chooser, row.bare,
                    row.bare > 0 ? row.chooser / row.bare : 0.0, row.slowestKey, row.typing,
                    row.bare > 0 ? row.slowestKey / row.bare : 0.0);
    }
    std::printf(
        "(a) opening the folder in the chooser until its file list is painted; (b) a bare QListWidget\n"
        "filled from QDir::entryList of the same folder and painted; (c) the slowest single key, and\n"
        "all five keys, of typing *.avi into the pattern box, each until the list is painted.\n");
    return 0;
}
