// The player window playing one clip from start to end, then quitting: the program
// that bench_play measures from outside against the stand-alone player. Its program
// folder is a fresh temporary one; the engine's module loads in the background after
// the window is shown, as in the program.
//
//   bench_player FILE    prints the frames painted

#include "app/paths.h"
#include "controls/videoengine.h"
#include "controls/videowindow.h"
#include "player/movies.h"
#include "support/quietmessages.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    bench::QuietMessages messages;
    QTemporaryDir folder;
    SetProgramFolder(folder.path());

    movies player;
    if (!player.load()) {
        return 1;
    }
    player.show();
    PreloadVideoEngine();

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
    QTimer::singleShot(0, &player, [&] { video->setFileName(QString::fromLocal8Bit(argv[1])); });
    const int status = QApplication::exec();
    std::printf("frames %d dropped -1\n", painted);
    return status == 0 && messages.shown == 0 ? 0 : 1;
}
