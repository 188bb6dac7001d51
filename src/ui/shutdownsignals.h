// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Turns the requests to end the program that come from outside its windows into one
// Qt signal on the user-interface thread: SIGTERM, SIGHUP and SIGINT, the user logging
// out of the desktop, and an event loop that ends without the exit button. The owner
// connects it to the same shutdown as the exit button.

#include <QObject>

class QSocketNotifier;

class ShutdownSignals : public QObject
{
    Q_OBJECT

public:
    // Catches the three signals from now on; one object at a time.
    explicit ShutdownSignals(QObject* parent = nullptr);
    ~ShutdownSignals() override;

    // Whether one of the signals has come since this object was made: for the start,
    // which has no event loop yet to hear it.
    static bool signalled();

Q_SIGNALS:
    // The program should end as if the user had pressed the exit button. Emitted only
    // from the main event loop, once any dialog or menu that was up has been closed
    // (a requester then sees it cancelled), so no handler is left half done.
    void shutdownRequested();

private:
    void requested();
    void emitWhenUnwound();

    QSocketNotifier* notifier_ = nullptr;
    bool pending_ = false;
};
