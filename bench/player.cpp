// The player window built as the program builds it, in a fresh temporary program
// folder, with the engine's module loaded in the background after the first paint:
//   bench_player FILE    plays the clip from start to end, prints the frames painted
//                        and quits (bench_play measures it against the stand-alone player)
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

#include <cstring>

#include <clocale>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE | --idle\n", argv[0]);
        return 2;
    }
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
    if (std::strcmp(argv[1], "--idle") == 0) {
        return QApplication::exec();
    }

    VideoWindow* video = player.MCIWnd1();
    int painted = 0;
    bool played = false;
    QObject::connect(video, &VideoWindow::framePainted, &player, [&] { ++painted; });
    QObject::connect(video, &VideoWindow::fileLoaded, &player, [&] { video->play(); });
    QObject::connect(video, &VideoWindow::failed, &player, [] { QApplication::exit(1); });
    QObject::connect(video, &VideoWindow::playingChanged, &player, [&](bool playing) {
        if (playing) {
            played = true;
        } else if (played) {
            // Stopped at the end of the file.
            QApplication::exit(0);
        }
    });
    QTimer::singleShot(0, &player, [&] { video->setFileName(QByteArray(argv[1])); });
    const int status = QApplication::exec();
    std::printf("frames %d dropped -1\n", painted);
    return status == 0 && messages.shown == 0 ? 0 : 1;
}
