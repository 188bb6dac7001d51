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
    player.show();
    return QApplication::exec();
}
