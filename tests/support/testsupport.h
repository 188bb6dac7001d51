// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "base/seams.h"
#include "controls/videoengine.h"
#include "support/xserver.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace testing {

// Path of a committed clip under tests/clips.
QString ClipPath(const QString& name);
// Folder where tests leave what a person should look at (screenshots).
QString ArtifactsFolder();
// Runs ffmpeg quietly with these arguments to make a clip; false, with ffmpeg's
// words in *error, when it fails or is missing.
bool RunFfmpeg(const QStringList& arguments, QString* error);

// Pixels of two images that differ, colour for colour, alpha aside; images of two sizes
// differ in all of them.
int DifferentPixels(const QImage& a, const QImage& b);

// A fresh program folder for one test: the settings file, the movie list and the
// user guide are looked for here. Global state is reset on entry and on exit.
class TempProgramFolder
{
public:
    TempProgramFolder();
    ~TempProgramFolder();
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const;
    void write(const QString& name, const QByteArray& content) const;
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// Message boxes that record what they would have shown and answer questions as told.
class RecordingMessageBoxes final : public MessageBoxes
{
public:
    struct Shown
    {
        QString kind;
        QString caption;
        QString text;
    };

    RecordingMessageBoxes();
    ~RecordingMessageBoxes() override;
    RecordingMessageBoxes(const RecordingMessageBoxes&) = delete;
    RecordingMessageBoxes& operator=(const RecordingMessageBoxes&) = delete;

    void notice(QWidget* parent, const QString& caption, const QString& text) override;
    void warning(QWidget* parent, const QString& caption, const QString& text) override;
    bool confirm(QWidget* parent, const QString& caption, const QString& text) override;
    // Answers Retry this many times, then Cancel.
    bool retry(QWidget* parent, const QString& caption, const QString& text) override;

    QList<Shown> shown;
    bool answer = true;
    int retries = 0;
    // Runs while a Retry/Cancel question is up, as the user mending the fault would.
    std::function<void()> whileAsked;
};

// Records the programs it is asked to start, without starting them.
class RecordingProgramStarter final : public ProgramStarter
{
public:
    RecordingProgramStarter();
    ~RecordingProgramStarter() override;
    RecordingProgramStarter(const RecordingProgramStarter&) = delete;
    RecordingProgramStarter& operator=(const RecordingProgramStarter&) = delete;

    bool start(const QString& program, const QStringList& arguments, QString* error) override;

    QList<QStringList> started; // program followed by its arguments
    bool succeed = true;
};

// Answers the previous-instance test as told.
class ScriptedInstanceGuard final : public InstanceGuard
{
public:
    explicit ScriptedInstanceGuard(bool alone);
    ~ScriptedInstanceGuard() override;
    ScriptedInstanceGuard(const ScriptedInstanceGuard&) = delete;
    ScriptedInstanceGuard& operator=(const ScriptedInstanceGuard&) = delete;

    bool claim() override { return alone; }

    bool alone;
};

// A video engine that opens nothing and records what it is asked to open; a test can
// make it report a loaded file of a given frame size. Installed while it lives.
class RecordingVideoEngines
{
public:
    RecordingVideoEngines();
    ~RecordingVideoEngines();
    RecordingVideoEngines(const RecordingVideoEngines&) = delete;
    RecordingVideoEngines& operator=(const RecordingVideoEngines&) = delete;

    // Reports every file opened from now on as loaded, from the event loop, with this
    // frame size (an empty size reports nothing).
    QSize frame;
    QList<QByteArray> opened;
};

// A private X server with a window manager, for driving the real program from
// outside as a user would. Tests that use it are skipped where Xvfb is missing.
class XSession
{
public:
    XSession(int width = 1280, int height = 1024);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool isRunning() const { return !display_.isEmpty(); }
    QString display() const { return display_; }
    QProcessEnvironment environment() const;

    // Runs a helper program (xdotool, xprop, ...) on this display; returns its output.
    QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) const;
    // Waits until a window with this exact title is mapped; returns its id or empty.
    QString waitForWindow(const QString& title, int timeoutMs = 10000) const;
    // Window geometry as the window manager placed it (x, y, width, height).
    QRect windowGeometry(const QString& windowId) const;
    bool screenshot(const QString& path, const QString& windowId = QString()) const;
    // Moves the pointer to a point of the window's client area and clicks there.
    void click(const QString& windowId, QPoint client) const;
    // Types the text into the window with the focus, as a user would.
    void type(const QString& text) const;
    // Presses keys, named as xdotool names them ("Return", "ctrl+a").
    void key(const QString& keys) const;
    // Whether a window with this exact title is mapped now.
    bool isShown(const QString& title) const;
    // Waits until no window with this exact title is mapped.
    bool waitForWindowGone(const QString& title, int timeoutMs = 5000) const;
    // Whether the window manager holds the window minimised.
    bool isIconic(const QString& windowId) const;

private:
    std::unique_ptr<PrivateXServer> server_;
    std::unique_ptr<QProcess> windowManager_;
    QString display_;
};

// Ends a process that still runs: asked to end first when given the time to, then
// killed; returns once it has gone.
void EndProcess(QProcess& process, int graceMs = 0);

// Where a user clicks a control placed at these twips: its centre, in pixels.
QPoint CentreOf(const QRect& twips);

// Picks a file in the chooser from outside, as a user would: types the pattern into
// the pattern box (it should narrow the file list to one file), clicks the list's
// first row, then OK. True once the chooser has gone. With a name, a screenshot of the
// chooser with the row selected is left in the artefacts folder.
bool PickInChooser(const XSession& x, const QString& pattern, const QString& screenshot = QString());

// A private session bus (dbus-daemon) for the program's desktop services and for
// stand-ins of the desktop's own. Tests that use it are skipped where it is missing.
class SessionBus
{
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    QString address() const { return address_; }
    // The environment with this bus as the session's.
    QProcessEnvironment environment(QProcessEnvironment base) const;

private:
    std::unique_ptr<QProcess> daemon_;
    QString address_;
};

// A copy of the built program in a fresh folder, as a user unpacks it.
class InstalledCopy
{
public:
    InstalledCopy();
    QString folder() const { return dir_.path(); }
    QString executable() const;
    QString filePath(const QString& name) const;

private:
    QTemporaryDir dir_;
};

} // namespace testing
