// The baseline for start-up and idle: a bare Qt Widgets window of 400 x 300 and
// nothing else. With --timer MS it runs a timer that does nothing, as a program's
// periodic housekeeping would.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>

#ifdef BENCH_LINK_MPV
#include <mpv/client.h>
#endif

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
#ifdef BENCH_LINK_MPV
    // Linked, not used: what loading libmpv and its libraries before main() costs.
    if (argc > 1000) {
        return static_cast<int>(mpv_client_api_version());
    }
#endif
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(400, 300);
    QTimer timer;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--timer") == 0) {
            timer.setInterval(std::atoi(argv[i + 1]));
            QObject::connect(&timer, &QTimer::timeout, &window, [] {});
            timer.start();
        }
    }
    window.show();
    return QApplication::exec();
}
