// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Asks the chooser for a file twice on a real window system and reports what it sees,
// so that a test can drive the dialog from outside, as a user does:
//   shown <QWidget::winId> <native window id> <focus widget>
//   answer cancelled=<0|1> result=<path>
// Beside the dialog stands an ordinary window, "Requester". With --other it only shows
// a window "Other program" until it is ended, to stand for another program.

#include "base/globals.h"
#include "chooser/modlg.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (QCoreApplication::arguments().contains(QStringLiteral("--other"))) {
        QWidget other;
        other.setWindowTitle(QStringLiteral("Other program"));
        other.setGeometry(20, 100, 500, 500);
        other.show();
        return QApplication::exec();
    }
    QWidget requester;
    requester.setWindowTitle(QStringLiteral("Requester"));
    requester.setGeometry(400, 300, 300, 200);
    requester.show();

    QTimer::singleShot(300, &requester, [] {
        for (int request = 0; request < 2; ++request) {
            gChooserPattern = QStringLiteral("*.*");
            QTimer::singleShot(300, [] {
                const modlg* dialog = ChooserDialog();
                const QWidget* focus = QApplication::focusWidget();
                std::printf("shown %llu %llu %s\n", static_cast<unsigned long long>(dialog->winId()),
                            static_cast<unsigned long long>(dialog->windowHandle()->winId()),
                            focus != nullptr ? qPrintable(focus->objectName()) : "-");
                std::fflush(stdout);
            });
            ShowChooser();
            std::printf("answer cancelled=%d result=%s\n", gChooserCancelled ? 1 : 0,
                        gChooserResult.constData());
            std::fflush(stdout);
        }
        QCoreApplication::quit();
    });
    return QApplication::exec();
}
