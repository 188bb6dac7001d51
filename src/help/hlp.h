// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

class QTimer;

// The help launcher: a hidden, borderless window that starts the desktop's document
// opener on the user guide "movie.html" (beside the executable, or in the data folder
// of an installed copy), then closes itself a quarter second later. It deletes itself
// when it closes. A guide that is not there, an opener that cannot be started or one
// that could not show the guide is told in a message.
class hlp : public QWidget
{
    Q_OBJECT

public:
    explicit hlp(QWidget* parent = nullptr);
    ~hlp() override;

    // The launch: hides the window, moves it to the top-left corner of the screen,
    // starts the opener on the user guide and enables daemon, whose tick closes it.
    void load();

    // The launcher while it is open, else nullptr.
    static hlp* openLauncher();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QTimer* daemon_;
};

// Shows the help launcher without waiting for it. While one is still open (within its
// quarter second) this does nothing, so the guide is opened once.
void ShowHelpLauncher();
