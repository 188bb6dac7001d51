// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The player window built as the program builds it, in a fresh temporary program
// folder, with the engine's module loaded in the background after the first paint:
//   bench_player FILE    plays the clip from start to end, prints the frames painted
//                        and quits (bench_play measures it against the stand-alone player)
//   bench_player --fullscreen FILE
//                        the same in full screen, as the F key shows it
//   bench_player --play-after MS FILE
//                        presses play MS after the first picture rather than at once
//   bench_player --idle  stays, with no clip, until its window is closed (bench_idle)

#include "base/paths.h"
#include "controls/elasticpanel.h"
#include "controls/videoengine.h"
#include "controls/videowindow.h"
#include "player/movies.h"
#include "support/quietmessages.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <cstring>

#include <clocale>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const bool fullScreen = argc == 3 && std::strcmp(argv[1], "--fullscreen") == 0;
    const bool delayed = argc == 4 && std::strcmp(argv[1], "--play-after") == 0;
    if (argc != 2 && !fullScreen && !delayed) {
        std::fprintf(stderr, "usage: %s [--fullscreen | --play-after MS] FILE | --idle\n", argv[0]);
        return 2;
    }
    const int playAfterMs = delayed ? std::atoi(argv[2]) : 0;
    const char* file = argv[argc - 1];
    bench::QuietMessages messages;
    QTemporaryDir folder;
    SetProgramFolder(folder.path());

    movies player;
    if (!player.load()) {
        return 1;
    }
    // The engine loads once the window has been painted, never before.
    struct FirstPaint : QObject
    {
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                watched->removeEventFilter(this);
                QTimer::singleShot(0, [] { PreloadVideoEngine(); });
            }
            return false;
        }
    };
    // The panel covers the window, so its first paint is the window's.
    player.VSElastic1()->installEventFilter(new FirstPaint(&player));
    player.show();
    if (fullScreen) {
        player.setShowingFullScreen(true);
    }
    if (std::strcmp(file, "--idle") == 0) {
        return QApplication::exec();
    }

    VideoWindow* video = player.MCIWnd1();
    int painted = 0;
    bool played = false;
    bool ended = false;
    // Played as a user plays it: the clip opens paused, and play is pressed once its
    // first picture shows, or a while after it.
    QObject::connect(video, &VideoWindow::framePainted, &player, [&] {
        if (ended) {
            // The last frame, which comes after the end is told.
            QApplication::exit(0);
        }
        if (++painted == 1 && playAfterMs == 0) {
            video->play();
        } else if (painted == 1) {
            QTimer::singleShot(playAfterMs, video, &VideoWindow::play);
        }
    });
    QObject::connect(video, &VideoWindow::failed, &player, [] { QApplication::exit(1); });
    QObject::connect(video, &VideoWindow::playingChanged, &player, [&](bool playing) {
        if (playing) {
            played = true;
        } else if (played && !ended) {
            // Stopped at the end of the file: its last frame may still be on its way to
            // the screen, and is waited for a while.
            ended = true;
            QTimer::singleShot(300, &player, [] { QApplication::exit(0); });
        }
    });
    QTimer::singleShot(0, &player, [&] { video->setFileName(QByteArray(file)); });
    const int status = QApplication::exec();
    std::printf("frames %d dropped -1\n", painted);
    return status == 0 && messages.shown == 0 ? 0 : 1;
}
