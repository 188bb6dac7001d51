// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The baseline for start-up and idle: a bare Qt Widgets window and nothing else, of
// 400 x 300 unless --size WxH gives another size (start-up compares windows of the
// player's own size: a larger window costs more to draw). With --timer MS it runs a
// timer that does nothing, as a program's periodic housekeeping would.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef BENCH_LINK_MPV
#include <mpv/client.h>
#endif
#ifdef BENCH_LINK_PRINTSUPPORT
#include <QPrinterInfo>
#endif
#ifdef BENCH_LINK_NETWORK
#include <QLocalSocket>
#endif

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Linked, not used: what loading a library and its own before main() costs.
#ifdef BENCH_LINK_MPV
    if (argc > 1000) {
        return static_cast<int>(mpv_client_api_version());
    }
#endif
#ifdef BENCH_LINK_PRINTSUPPORT
    if (argc > 1000) {
        return static_cast<int>(QPrinterInfo::availablePrinterNames().size());
    }
#endif
#ifdef BENCH_LINK_NETWORK
    // Not the condition above, which would leave this unreachable and the module unlinked.
    if (argc == 1000) {
        QLocalSocket socket;
        return static_cast<int>(socket.state());
    }
#endif
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    int width = 400;
    int height = 300;
    QTimer timer;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--timer") == 0) {
            timer.setInterval(std::atoi(argv[i + 1]));
            QObject::connect(&timer, &QTimer::timeout, &window, [] {});
            timer.start();
        } else if (std::strcmp(argv[i], "--size") == 0 &&
                   std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2) {
            std::fputs("bench_bareqt: --size wants WIDTHxHEIGHT\n", stderr);
            return 2;
        }
    }
    window.resize(width, height);
    window.show();
    return QApplication::exec();
}
