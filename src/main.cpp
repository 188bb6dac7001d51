#include "app/commandline.h"
#include "controls/videoengine.h"
#include "controls/videowindow.h"
#include "player/movies.h"

#include <QApplication>
#include <QTimer>

#include <clocale>

int main(int argc, char* argv[])
{
    // Help and version need no display: they are answered before any window system is
    // opened. Anything else is read again once the toolkit has taken its own options.
    if (const CommandLine early = ParseCommandLine(ArgumentBytes(argc, argv), CurrentFolder());
        early.request == CommandLine::Request::Help || early.request == CommandLine::Request::Version) {
        const QCoreApplication core(argc, argv);
        return AnswerCommandLine(early);
    }
    QApplication application(argc, argv);
    // libmpv needs C number formatting; Qt has just set the locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
    const CommandLine line = ParseCommandLine(ArgumentBytes(argc, argv), CurrentFolder());
    if (line.request != CommandLine::Request::Run) {
        return AnswerCommandLine(line);
    }

    movies player;
    if (!player.load()) {
        return 0;
    }
    player.show();
    if (!line.file.isEmpty()) {
        // Opened as the open button opens a picked file, once the window is up.
        PreloadVideoEngine();
        QTimer::singleShot(0, &player, [&player, file = line.file] { player.MCIWnd1()->setFileName(file); });
    }
    return QApplication::exec();
}
