// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The requests to end the program from outside its windows: each of SIGTERM, SIGHUP
// and SIGINT becomes one shutdown request on the event loop, and a dialog or menu
// that is up is closed first, the request coming only once its loop has returned.

#include "ui/shutdownsignals.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>

class ShutdownSignalsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachSignalIsOneRequest_data();
    void eachSignalIsOneRequest();
    void openDialogsAndMenusAreClosedFirst();
};

void ShutdownSignalsTest::eachSignalIsOneRequest_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void ShutdownSignalsTest::eachSignalIsOneRequest()
{
    QFETCH(int, number);
    ShutdownSignals outside;
    QSignalSpy requests(&outside, &ShutdownSignals::shutdownRequested);
    // Caught, not the default end of the process; nothing happens inside the handler.
    QVERIFY(::raise(number) == 0);
    QCOMPARE(requests.size(), 0);
    QTRY_COMPARE(requests.size(), 1);
    // Two at once, before the loop has seen either, are one request.
    QVERIFY(::raise(number) == 0);
    QVERIFY(::raise(number) == 0);
    QTRY_COMPARE(requests.size(), 2);
    QTest::qWait(100);
    QCOMPARE(requests.size(), 2);
}

void ShutdownSignalsTest::openDialogsAndMenusAreClosedFirst()
{
    ShutdownSignals outside;
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QDialog dialog(&window);
    QMenu menu(&window);
    menu.addAction(QStringLiteral("Item"));

    // The program's main loop; a handler in it runs a modal dialog, and inside that a
    // menu, when the signal comes.
    QEventLoop mainLoop;
    int requests = 0;
    int levelOfRequest = -1;
    bool menuReturned = false;
    bool dialogReturned = false;
    bool dialogReturnedFirst = false;
    connect(&outside, &ShutdownSignals::shutdownRequested, &mainLoop, [&] {
        ++requests;
        levelOfRequest = QThread::currentThread()->loopLevel();
        dialogReturnedFirst = dialogReturned;
        mainLoop.quit();
    });
    QTimer::singleShot(0, &window, [&] {
        QTimer::singleShot(0, &dialog, [&] {
            QTimer::singleShot(50, [] { ::raise(SIGTERM); });
            menu.exec(window.mapToGlobal(QPoint(10, 10)));
            menuReturned = true;
        });
        const int answer = dialog.exec();
        QCOMPARE(answer, int(QDialog::Rejected));
        QVERIFY(menuReturned);
        dialogReturned = true;
    });
    QTimer::singleShot(10000, &mainLoop, &QEventLoop::quit);
    mainLoop.exec();
    QCOMPARE(requests, 1);
    QVERIFY(dialogReturnedFirst);
    QCOMPARE(levelOfRequest, 1);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!menu.isVisible());
}

QTEST_MAIN(ShutdownSignalsTest)
#include "test_shutdownsignals.moc"
