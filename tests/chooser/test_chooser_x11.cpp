// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The chooser on a real X server with a window manager: it stays above the program's
// other windows without moving, answers Escape and the window manager's close command
// as Cancel, and the program ends without a warning.

#include "base/version.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The next line of the probe's output, or empty after the timeout.
QString NextLine(QProcess& probe, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!probe.canReadLine() && clock.elapsed() < timeoutMs) {
        probe.waitForReadyRead(100);
    }
    return QString::fromUtf8(probe.readLine()).trimmed();
}

// Gives the window the focus. Without --sync: a window that has it already would
// keep xdotool waiting for an activation that never comes.
void Activate(const testing::XSession& x, const QString& window)
{
    x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
    QTest::qWait(300);
}

} // namespace

class ChooserX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onTopKeptAndClosedAsCancel();
};

void ChooserX11Test::onTopKeptAndClosedAsCancel()
{
    testing::XSession x;
    if (!x.isRunning()) {
        QSKIP("no X server to run on");
    }
    QTemporaryDir folder;
    QProcess probe;
    probe.setProcessEnvironment(x.environment());
    probe.setWorkingDirectory(folder.path());
    probe.start(QStringLiteral(CHOOSER_PROBE), {});
    QVERIFY(probe.waitForStarted());

    const QString requester = x.waitForWindow(QStringLiteral("Requester"));
    QVERIFY(!requester.isEmpty());
    QString dialog = x.waitForWindow(QStringLiteral("Flickbin " FLICKBIN_VERSION));
    QVERIFY(!dialog.isEmpty());
    const QStringList shown = NextLine(probe).split(QLatin1Char(' '));
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown[0], QStringLiteral("shown"));
    // The keep-on-top call did not make the window system replace the native window
    // behind the widget's back.
    QCOMPARE(shown[1], shown[2]);
    QCOMPARE(shown[2], dialog);
    QCOMPARE(shown[3], QStringLiteral("pat"));

    const auto state = [&] {
        return x.run(QStringLiteral("xprop"),
                     {QStringLiteral("-id"), dialog, QStringLiteral("_NET_WM_STATE")});
    };
    QVERIFY2(state().contains(QLatin1String("_NET_WM_STATE_ABOVE")), qPrintable(state()));
    QVERIFY(x.run(QStringLiteral("xprop"), {QStringLiteral("-id"), dialog, QStringLiteral("_NET_WM_NAME")})
                .contains(QLatin1String("= \"Flickbin " FLICKBIN_VERSION "\"")));
    const QRect placed = x.windowGeometry(dialog);

    // Another program's window, over the dialog's place, is activated: the dialog
    // stays above it, where it was. So does it above its own program's window.
    QProcess other;
    other.setProcessEnvironment(x.environment());
    other.start(QStringLiteral(CHOOSER_PROBE), {QStringLiteral("--other")});
    QVERIFY(other.waitForStarted());
    const QString otherWindow = x.waitForWindow(QStringLiteral("Other program"));
    QVERIFY(!otherWindow.isEmpty());
    const auto above = [&](const QString& window) {
        const QString stacking = x.run(
            QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        const auto hex = [](const QString& id) {
            return QStringLiteral("0x%1").arg(id.toULongLong(), 0, 16);
        };
        const qsizetype lower = stacking.indexOf(hex(window));
        // Both must be in the list, or the comparison proves nothing.
        return lower >= 0 && stacking.indexOf(hex(dialog)) > lower;
    };
    for (const QString& window : {otherWindow, requester}) {
        Activate(x, window);
        QVERIFY(above(window));
        QCOMPARE(x.windowGeometry(dialog), placed);
    }
    other.kill();
    other.waitForFinished();

    // Escape is Cancel.
    Activate(x, dialog);
    x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    QCOMPARE(NextLine(probe), QStringLiteral("answer cancelled=1 result="));

    // The second request shows the dialog again, on top and where it was. (Qt gives a
    // modal dialog a new native window each time it is shown.)
    const QStringList again = NextLine(probe).split(QLatin1Char(' '));
    QCOMPARE(again.size(), 4);
    QCOMPARE(again[1], again[2]);
    dialog = x.waitForWindow(QStringLiteral("Flickbin " FLICKBIN_VERSION));
    QCOMPARE(again[2], dialog);
    QVERIFY2(state().contains(QLatin1String("_NET_WM_STATE_ABOVE")), qPrintable(state()));
    QCOMPARE(x.windowGeometry(dialog), placed);

    // The window manager's close command answers as Cancel.
    Activate(x, dialog);
    x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")});
    QCOMPARE(NextLine(probe), QStringLiteral("answer cancelled=1 result="));

    // The program ends cleanly, the dialog destroyed before the application.
    QVERIFY(probe.waitForFinished(10000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    QStringList warnings;
    for (const QString& line : QString::fromUtf8(probe.readAllStandardError()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty() && !line.contains(QLatin1String("XDG_RUNTIME_DIR"))) {
            warnings.append(line);
        }
    }
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(ChooserX11Test)
#include "test_chooser_x11.moc"
