#include "app/shutdownsignals.h"
#include "player/movies.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // libmpv needs C number formatting; Qt has just set the locale from the environment.
    std::setlocale(LC_NUMERIC, "C");

    movies player;
    if (!player.load()) {
        return 0;
    }
    // A signal or the session's end closes the player as its exit button does.
    ShutdownSignals outside;
    QObject::connect(&outside, &ShutdownSignals::shutdownRequested, &player, &QWidget::close);
    player.show();
    return QApplication::exec();
}
