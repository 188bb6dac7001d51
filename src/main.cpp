// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/commandline.h"
#include "base/handover.h"
#include "base/logging.h"
#include "base/paths.h"
#include "base/seams.h"
#include "base/userfolders.h"
#include "book/bookprinter.h"
#include "controls/elasticpanel.h"
#include "controls/videoengine.h"
#include "player/movies.h"
#include "ui/messageboxes.h"
#include "ui/shutdownsignals.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

// The engine module's line of --version, or why there is none.
QString EngineVersion()
{
    QString error;
    const QString version = VideoEngineVersion(&error);
    return version.isEmpty() ? QStringLiteral("libmpv: the video engine cannot be loaded: ") + error
                             : version;
}

// Runs its work once, from the event loop, after the watched widget's first paint:
// for what the first look at the window must not wait for.
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget* watched, std::function<void()> work)
        : QObject(watched)
        , work_(std::move(work))
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                work_();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> work_;
};

} // namespace

int main(int argc, char* argv[])
{
    // Help and version need no display: they are answered before any window system is
    // opened. Anything else is read again once the toolkit has taken its own options.
    if (const CommandLine early = ParseCommandLine(ArgumentBytes(argc, argv), CurrentFolder());
        early.request == CommandLine::Request::Help || early.request == CommandLine::Request::Version) {
        const QCoreApplication core(argc, argv);
        return AnswerCommandLine(early, EngineVersion);
    }
    QApplication application(argc, argv);
    SetStandardMessages(&WindowMessageBoxes());
    // Docks and task bars match the window to its desktop entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(FLICKBIN_APP_ID));
    // libmpv needs C number formatting; Qt has just set the locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
    const CommandLine line = ParseCommandLine(ArgumentBytes(argc, argv), CurrentFolder());
    if (line.request != CommandLine::Request::Run) {
        return AnswerCommandLine(line, EngineVersion);
    }

    // A signal is heard from here on. Until the window is up it ends the start with the
    // files as they were, a message box of the start closed; after that it closes the
    // player as its exit button does, as the user logging out does.
    ShutdownSignals outside;

    // A second start given a file hands it to the copy that runs and ends without a
    // word; when that copy is closing, it waits for it to end and starts in its place;
    // when that copy does not take it, start-up refuses as it always has.
    const QString handOverName = HandOverSocketName(SettingsFolder());
    if (!line.file.isEmpty() && !Instances().claim() &&
        HandOverOrAwaitEnd(handOverName, line.file, 20000, &ShutdownSignals::signalled) == HandOver::Taken) {
        return 0;
    }
    if (ShutdownSignals::signalled()) {
        return 0;
    }
    movies player;
    if (!player.load() || ShutdownSignals::signalled()) {
        return 0;
    }
    QObject::connect(&outside, &ShutdownSignals::shutdownRequested, &player, &QWidget::close);
    HandOverServer handOver;
    QObject::connect(&handOver, &HandOverServer::fileReceived, &player, [&player](const QByteArray& file) {
        if (player.isMinimized()) {
            player.showNormal();
        }
        player.raise();
        player.activateWindow();
        player.openFile(file);
    });
    // A file handed over once the player has begun to close would be lost with it.
    handOver.refuseFromClose(&player);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &handOver, &HandOverServer::refuseFromNow);
    // Without a listener the program still runs: a second start's file then meets the
    // one-copy refusal, as it would without a hand-over at all.
    if (!handOver.listen(handOverName)) {
        qCWarning(lcHandOver, "flickbin: a second start cannot hand its file over: %s cannot be listened on",
                  qUtf8Printable(handOverName));
    }
    // The panel covers the window, so its first paint is the window's.
    new AfterFirstPaint(player.VSElastic1(), [&player] { player.completeStartUp(); });
    player.show();
    if (!line.file.isEmpty()) {
        QTimer::singleShot(0, &player, [&player, file = line.file] { player.openFile(file); });
    }
    const int status = QApplication::exec();
    // Before the application object goes: a print stuck in the print system ends the
    // process here, with the status, rather than come back into Qt's print code later.
    EndPrints(status);
    // Everything has been saved by now; what is left is letting go of the engine, whose
    // threads may wait on a file that no longer answers. The program ends all the same.
    std::thread([status] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::_Exit(status);
    }).detach();
    return status;
}
