// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/testsupport.h"
#include "base/version.h"

#include "base/globals.h"
#include "base/paths.h"
#include "controls/twips.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace testing {

QString ClipPath(const QString& name)
{
    return QDir(QStringLiteral(FLICKBIN_CLIPS_DIR)).filePath(name);
}

QString ArtifactsFolder()
{
    const QString folder = QStringLiteral(FLICKBIN_ARTIFACTS_DIR);
    QDir().mkpath(folder);
    return folder;
}

int DifferentPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) {
        return a.width() * a.height() + b.width() * b.height();
    }
    int different = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            different += (a.pixel(x, y) & RGB_MASK) != (b.pixel(x, y) & RGB_MASK) ? 1 : 0;
        }
    }
    return different;
}

bool RunFfmpeg(const QStringList& arguments, QString* error)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        *error = QStringLiteral("ffmpeg is not installed");
        return false;
    }
    QProcess process;
    process.start(ffmpeg, QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} +
                              arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

TempProgramFolder::TempProgramFolder()
{
    ResetGlobals();
    SetProgramFolder(dir_.path());
}

TempProgramFolder::~TempProgramFolder()
{
    ResetGlobals();
    SetProgramFolder(QString());
}

QString TempProgramFolder::filePath(const QString& name) const
{
    return dir_.filePath(name);
}

void TempProgramFolder::write(const QString& name, const QByteArray& content) const
{
    QFile file(filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(content);
    }
}

QByteArray TempProgramFolder::read(const QString& name) const
{
    QFile file(filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TempProgramFolder::exists(const QString& name) const
{
    return QFile::exists(filePath(name));
}

RecordingMessageBoxes::RecordingMessageBoxes()
{
    SetMessages(this);
}

RecordingMessageBoxes::~RecordingMessageBoxes()
{
    SetMessages(nullptr);
}

void RecordingMessageBoxes::notice(QWidget* /*parent*/, const QString& caption, const QString& text)
{
    shown.append({QStringLiteral("notice"), caption, text});
}

void RecordingMessageBoxes::warning(QWidget* /*parent*/, const QString& caption, const QString& text)
{
    shown.append({QStringLiteral("warning"), caption, text});
}

bool RecordingMessageBoxes::confirm(QWidget* /*parent*/, const QString& caption, const QString& text)
{
    shown.append({QStringLiteral("confirm"), caption, text});
    return answer;
}

bool RecordingMessageBoxes::retry(QWidget* /*parent*/, const QString& caption, const QString& text)
{
    shown.append({QStringLiteral("retry"), caption, text});
    if (whileAsked) {
        whileAsked();
    }
    if (retries > 0) {
        --retries;
        return true;
    }
    return false;
}

RecordingProgramStarter::RecordingProgramStarter()
{
    SetPrograms(this);
}

RecordingProgramStarter::~RecordingProgramStarter()
{
    SetPrograms(nullptr);
}

bool RecordingProgramStarter::start(const QString& program, const QStringList& arguments, QString* error)
{
    started.append(QStringList{program} + arguments);
    if (!succeed && error != nullptr) {
        *error = QStringLiteral("No such file or directory");
    }
    return succeed;
}

ScriptedInstanceGuard::ScriptedInstanceGuard(bool isAlone)
    : alone(isAlone)
{
    SetInstances(this);
}

ScriptedInstanceGuard::~ScriptedInstanceGuard()
{
    SetInstances(nullptr);
}

namespace {

class RecordingEngine final : public QObject, public VideoEngine
{
public:
    RecordingEngine(VideoEngineListener* listener, RecordingVideoEngines* owner)
        : listener_(listener)
        , owner_(owner)
    {
    }

    // Answers from the event loop, as a real engine does, and only for the file asked
    // for last.
    void open(const QByteArray& path, double /*start*/, const QList<QByteArray>& /*subtitleFiles*/) override
    {
        owner_->opened.append(path);
        const quint64 request = ++requests_;
        if (!owner_->frame.isEmpty()) {
            QTimer::singleShot(0, this, [this, request, frame = owner_->frame] {
                if (request == requests_) {
                    listener_->engineFileLoaded({frame, 0}, 10.0);
                }
            });
        }
    }
    void close() override { ++requests_; }
    void setPaused(bool paused) override { listener_->enginePausedChanged(paused); }
    void seek(double /*seconds*/) override {}
    void seekBy(double /*seconds*/) override {}
    void setAudioTrack(int /*id*/) override {}
    void setSubtitleTrack(int /*id*/) override {}
    void setVolume(int /*volume*/) override {}
    void setSpeed(int /*speed*/) override {}
    bool render(QImage& /*target*/) override { return false; }

private:
    VideoEngineListener* listener_;
    RecordingVideoEngines* owner_;
    quint64 requests_ = 0;
};

} // namespace

RecordingVideoEngines::RecordingVideoEngines()
{
    SetVideoEngineFactory(
        [this](VideoEngineListener* listener) { return std::make_unique<RecordingEngine>(listener, this); });
}

RecordingVideoEngines::~RecordingVideoEngines()
{
    SetVideoEngineFactory({});
}

XSession::XSession(int width, int height)
    : server_(std::make_unique<PrivateXServer>(width, height))
    , display_(server_->display())
{
    if (!server_->running()) {
        return;
    }
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (!openbox.isEmpty()) {
        windowManager_ = std::make_unique<QProcess>();
        windowManager_->setProcessEnvironment(environment());
        windowManager_->start(openbox, {QStringLiteral("--sm-disable")});
        windowManager_->waitForStarted(5000);
        // Give it a moment to take over the screen before windows are mapped.
        for (int i = 0; i < 50; ++i) {
            int code = 1;
            const QString out =
                run(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &code);
            if (code == 0 && out.contains(QLatin1String("window id"))) {
                break;
            }
            QThread::msleep(100);
        }
    }
}

XSession::~XSession()
{
    // The window manager first, while it still has its display; the server then ends
    // with its own object.
    if (windowManager_) {
        EndProcess(*windowManager_, 3000);
    }
}

QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

QString XSession::run(const QString& program, const QStringList& arguments, int* exitCode) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
    }
    if (exitCode != nullptr) {
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString XSession::waitForWindow(const QString& title, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    while (clock.elapsed() < timeoutMs) {
        const QString out =
            run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), pattern})
                .trimmed();
        if (!out.isEmpty()) {
            return out.split(QLatin1Char('\n')).constFirst();
        }
        QThread::msleep(100);
    }
    return {};
}

QRect XSession::windowGeometry(const QString& windowId) const
{
    const QString out = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId});
    const auto value = [&out](const QString& key) {
        const QRegularExpression re(key + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(out).captured(1).toInt();
    };
    return {value(QStringLiteral("Absolute upper-left X")), value(QStringLiteral("Absolute upper-left Y")),
            value(QStringLiteral("Width")), value(QStringLiteral("Height"))};
}

bool XSession::screenshot(const QString& path, const QString& windowId) const
{
    int code = 1;
    run(QStringLiteral("import"),
        {QStringLiteral("-window"), windowId.isEmpty() ? QStringLiteral("root") : windowId, path}, &code);
    return code == 0 && QFile::exists(path);
}

SessionBus::SessionBus()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        return;
    }
    daemon_ = std::make_unique<QProcess>();
    daemon_->setProcessChannelMode(QProcess::SeparateChannels);
    // Not forked, so that the test owns it and ends it.
    daemon_->start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!daemon_->waitForStarted(5000)) {
        daemon_.reset();
        return;
    }
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    while (!line.contains('\n') && clock.elapsed() < 10000) {
        daemon_->waitForReadyRead(200);
        line += daemon_->readAllStandardOutput();
    }
    address_ = QString::fromUtf8(line.trimmed());
}

SessionBus::~SessionBus()
{
    if (daemon_) {
        EndProcess(*daemon_, 3000);
    }
}

QProcessEnvironment SessionBus::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    return base;
}

InstalledCopy::InstalledCopy()
{
    const QDir bin(QStringLiteral(FLICKBIN_BIN_DIR));
    const QStringList parts{QStringLiteral("flickbin"), QStringLiteral("libflickbin-mpv.so"),
                            QStringLiteral("libflickbin-print.so"), QStringLiteral("movie.html")};
    for (const QString& part : parts) {
        if (bin.exists(part)) {
            QFile::copy(bin.filePath(part), dir_.filePath(part));
        }
    }
    QFile::setPermissions(executable(), QFile::permissions(executable()) | QFile::ExeOwner);
}

QString InstalledCopy::executable() const
{
    return dir_.filePath(QStringLiteral("flickbin"));
}

QString InstalledCopy::filePath(const QString& name) const
{
    return dir_.filePath(name);
}

void XSession::click(const QString& windowId, QPoint client) const
{
    const QPoint at = windowGeometry(windowId).topLeft() + client;
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                    QString::number(at.x()), QString::number(at.y())});
    QThread::msleep(50);
    run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
    QThread::msleep(150);
}

void XSession::type(const QString& text) const
{
    run(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void XSession::key(const QString& keys) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    QThread::msleep(100);
}

bool XSession::isShown(const QString& title) const
{
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    return !run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), pattern})
                .trimmed()
                .isEmpty();
}

bool XSession::waitForWindowGone(const QString& title, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (isShown(title)) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

bool XSession::isIconic(const QString& windowId) const
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId, QStringLiteral("WM_STATE")})
        .contains(QLatin1String("Iconic"));
}

void EndProcess(QProcess& process, int graceMs)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    if (graceMs > 0) {
        process.terminate();
        if (process.waitForFinished(graceMs)) {
            return;
        }
    }
    process.kill();
    process.waitForFinished();
}

QPoint CentreOf(const QRect& twips)
{
    return {Twips(twips.x()) + Twips(twips.width()) / 2, Twips(twips.y()) + Twips(twips.height()) / 2};
}

bool PickInChooser(const XSession& x, const QString& pattern, const QString& screenshot)
{
    // The chooser's title is the application title.
    const QString title = QStringLiteral("Flickbin " FLICKBIN_VERSION);
    const QString chooser = x.waitForWindow(title);
    if (chooser.isEmpty()) {
        return false;
    }
    x.click(chooser, CentreOf({900, 180, 2055, 285}));
    x.key(QStringLiteral("ctrl+a"));
    x.type(pattern);
    // No wait for the list to narrow: the program reads the typed keys before the click
    // that follows them, and each key narrows the list as it is read.
    x.click(chooser, QPoint(Twips(120) + 40, Twips(2820) + 8));
    if (!screenshot.isEmpty()) {
        x.screenshot(QDir(ArtifactsFolder()).filePath(screenshot), chooser);
    }
    x.click(chooser, CentreOf({2160, 3900, 855, 375}));
    return x.waitForWindowGone(title);
}

} // namespace testing
