// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window services every window shares: centring, keeping a dialog on top and the
// status-line help.

#include "controls/contexthelp.h"
#include "controls/elasticpanel.h"
#include "ui/windowservices.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

class WindowServicesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void centredPosition_data();
    void centredPosition();
    void centerFormOverhangsEqually_data();
    void centerFormOverhangsEqually();
    void keepOnTopLeavesPlaceSizeAndFocus();
    void keepOnTopShowsAHiddenWindow();
    void emptyHelpKeepsTheStatusLine();
};

void WindowServicesTest::centredPosition_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("position");

    QTest::newRow("smaller") << QSize(1000, 800) << QSize(200, 100) << QPoint(400, 350);
    QTest::newRow("wider") << QSize(1000, 800) << QSize(1400, 100) << QPoint(-200, 350);
    QTest::newRow("taller") << QSize(1000, 800) << QSize(200, 1000) << QPoint(400, -100);
    QTest::newRow("same size") << QSize(1000, 800) << QSize(1000, 800) << QPoint(0, 0);
}

void WindowServicesTest::centredPosition()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, window);
    QFETCH(QPoint, position);
    QCOMPARE(CenteredPosition(screen, window), position);
}

void WindowServicesTest::centerFormOverhangsEqually_data()
{
    QTest::addColumn<QSize>("extra"); // window size less screen size
    // The offscreen platform nudges a framed window whose client area would start
    // off the screen back onto it, so the overhanging rows use frameless windows.
    QTest::addColumn<bool>("framed");

    QTest::newRow("smaller than the screen") << QSize(-300, -200) << true;
    QTest::newRow("larger than the screen") << QSize(200, 120) << false;
    QTest::newRow("wider only") << QSize(400, -300) << false;
    QTest::newRow("taller only, odd overhang") << QSize(-100, 301) << false;
}

void WindowServicesTest::centerFormOverhangsEqually()
{
    QFETCH(QSize, extra);
    QFETCH(bool, framed);
    QWidget window(nullptr, framed ? Qt::WindowFlags() : Qt::FramelessWindowHint);
    const QRect screen = window.screen()->geometry();
    window.resize(screen.size() + extra);
    window.move(screen.topLeft() + QPoint(7, 9));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The frame is what is centred: it is what the user sees.
    const QSize frameSize = window.frameGeometry().size();
    CenterForm(&window);
    QTRY_COMPARE(window.frameGeometry().topLeft(),
                 screen.topLeft() + CenteredPosition(screen.size(), frameSize));
    const QRect frame = window.frameGeometry();
    QVERIFY(qAbs((screen.left() - frame.left()) - (frame.right() - screen.right())) <= 1);
    QVERIFY(qAbs((screen.top() - frame.top()) - (frame.bottom() - screen.bottom())) <= 1);
    QCOMPARE(frame.left() < screen.left(), extra.width() > 0);
    QCOMPARE(frame.top() < screen.top(), extra.height() > 0);
    QCOMPARE(window.size(), screen.size() + extra);
}

void WindowServicesTest::keepOnTopLeavesPlaceSizeAndFocus()
{
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    auto* button = new QPushButton(QStringLiteral("x"), &dialog);
    button->move(0, 40);
    dialog.setGeometry(120, 130, 300, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    button->setFocus();
    const QRect before = dialog.geometry();
    const QWindow* handle = dialog.windowHandle();

    KeepOnTop(&dialog);
    QApplication::processEvents();

    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    // The native window is kept, not re-created (which would move and activate it).
    QCOMPARE(dialog.windowHandle(), handle);
    QCOMPARE(dialog.geometry(), before);
    QVERIFY(dialog.isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), button);
    QVERIFY(!edit->hasFocus());

    KeepOnTop(&dialog); // again: nothing more changes
    QCOMPARE(dialog.geometry(), before);
    QCOMPARE(QApplication::focusWidget(), button);
}

void WindowServicesTest::keepOnTopShowsAHiddenWindow()
{
    QDialog dialog;
    dialog.setGeometry(50, 60, 200, 100);
    KeepOnTop(&dialog);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.geometry(), QRect(50, 60, 200, 100));
}

void WindowServicesTest::emptyHelpKeepsTheStatusLine()
{
    QWidget window;
    auto* panel = new ElasticPanel(&window);
    panel->setObjectName(QStringLiteral("VSElastic1"));
    auto* open = new QPushButton(panel);
    auto* exit = new QPushButton(panel);
    auto* silent = new QPushButton(panel);
    auto* untagged = new QPushButton(panel);
    SetTag(open, QStringLiteral("open a movie"));
    SetTag(exit, QStringLiteral("exit"));
    SetTag(silent, QString());

    ShowTagHelp(panel, open);
    QCOMPARE(panel->caption(), QStringLiteral("open a movie"));
    ShowTagHelp(panel, silent);
    QCOMPARE(panel->caption(), QStringLiteral("open a movie"));
    ShowTagHelp(panel, untagged);
    QCOMPARE(panel->caption(), QStringLiteral("open a movie"));
    ShowTagHelp(panel, nullptr);
    QCOMPARE(panel->caption(), QStringLiteral("open a movie"));
    ShowTagHelp(panel, exit);
    QCOMPARE(panel->caption(), QStringLiteral("exit"));
}

QTEST_MAIN(WindowServicesTest)
#include "test_windowservices.moc"
