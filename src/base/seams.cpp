// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/seams.h"

#include "base/instancelock.h"
#include "base/logging.h"
#include "base/paths.h"
#include "base/userfolders.h"

#include <QDir>
#include <QProcess>

namespace {

// Until the program installs its windows' boxes, a message goes to the log and a
// question is answered no: nothing here may open a window.
class LoggedMessages final : public MessageBoxes
{
public:
    void notice(QWidget* /*parent*/, const QString& caption, const QString& text) override
    {
        qCInfo(lcMessages, "%s: %s", qUtf8Printable(caption), qUtf8Printable(text));
    }

    void warning(QWidget* /*parent*/, const QString& caption, const QString& text) override
    {
        qCWarning(lcMessages, "%s: %s", qUtf8Printable(caption), qUtf8Printable(text));
    }

    bool confirm(QWidget* parent, const QString& caption, const QString& text) override
    {
        notice(parent, caption, text);
        return false;
    }

    bool retry(QWidget* parent, const QString& caption, const QString& text) override
    {
        warning(parent, caption, text);
        return false;
    }
};

class RealProgramStarter final : public ProgramStarter
{
public:
    bool start(const QString& program, const QStringList& arguments, QString* error) override
    {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        if (process.startDetached()) {
            return true;
        }
        if (error != nullptr) {
            *error = process.errorString();
        }
        return false;
    }

    bool startWatched(const QString& program, const QStringList& arguments,
                      const std::function<void(int status)>& failed, QString* error) override
    {
        // Neither parented nor deleted while the program runs: a QProcess destroyed
        // then kills it, and a document opener may wait on the viewer it started
        // until the user closes that, after this program has ended.
        auto* process = new QProcess();
        process->setProgram(program);
        process->setArguments(arguments);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        QObject::connect(process, &QProcess::finished, process,
                         [process, failed](int code, QProcess::ExitStatus status) {
                             if (status == QProcess::CrashExit || code != 0) {
                                 failed(status == QProcess::CrashExit ? -1 : code);
                             }
                             process->deleteLater();
                         });
        process->start();
        if (process->waitForStarted(-1)) {
            return true;
        }
        if (error != nullptr) {
            *error = process->errorString();
        }
        delete process;
        return false;
    }
};

// One lock per user and per program folder: two copies writing the same settings
// and movie list would undo each other's saves. A lock left by a process that has
// died is taken over. A lock that cannot be made in a place only this user controls
// refuses the start: running without one would let a second copy in unseen.
class LockFileInstanceGuard final : public InstanceGuard
{
public:
    bool claim() override
    {
        if (lock_.isHeld()) {
            return true;
        }
        failure_.clear();
        QStringList refused;
        const QString folder = InstanceLockFolder(&refused);
        if (folder.isEmpty()) {
            failure_ = refusal(QStringLiteral("no folder for its lock is one that only you can reach (%1)")
                                   .arg(refused.join(QStringLiteral("; "))));
            return false;
        }
        const QString name = InstanceLockName(SettingsFolder());
        const QString path = QDir(folder).filePath(name);
        switch (lock_.tryLock(path)) {
        case HeldLock::Outcome::HeldElsewhere: return false;
        case HeldLock::Outcome::Failed:
            failure_ = refusal(QStringLiteral("its lock %1 cannot be made: %2")
                                   .arg(QDir::toNativeSeparators(path), lock_.error()));
            return false;
        case HeldLock::Outcome::Held: break;
        }
        // A start whose environment names another runtime folder meets this one in the
        // place that every start finds; one that cannot be made there adds nothing.
        const QString anchor = InstanceLockAnchorFolder();
        if (!anchor.isEmpty() && anchor != folder &&
            anchor_.tryLock(QDir(anchor).filePath(name)) == HeldLock::Outcome::HeldElsewhere) {
            releaseAll();
            return false;
        }
        // Beside the files themselves, where a start whose environment leads to none of
        // the places above (another temporary folder, no runtime folder) meets this one
        // too. A folder that will not take the lock (read-only, a file system without
        // locks, a name planted there) does not stop the start: the locks above still
        // keep out every start of this user's usual environments, and refusing would
        // leave the files unusable for a reason the user may not be able to mend.
        const QString settings = SettingsFolder();
        const QString movieList = MovieListFolder();
        const bool besideElsewhere =
            (!settings.isEmpty() &&
             settings_.tryLockBesideFiles(settings) == HeldLock::Outcome::HeldElsewhere) ||
            (!movieList.isEmpty() && movieList != settings &&
             movieList_.tryLockBesideFiles(movieList) == HeldLock::Outcome::HeldElsewhere);
        if (besideElsewhere) {
            releaseAll();
            return false;
        }
        return true;
    }

    QString failure() const override { return failure_; }

private:
    static QString refusal(const QString& reason)
    {
        return QStringLiteral("Flickbin cannot make sure that it runs only once on the files in %1: %2.\n\n"
                              "It does not start, so that two copies cannot overwrite each other's "
                              "movie book and settings.")
            .arg(QDir::toNativeSeparators(SettingsFolder()), reason);
    }

    void releaseAll()
    {
        for (HeldLock* lock : {&lock_, &anchor_, &settings_, &movieList_}) {
            lock->release();
        }
    }

    HeldLock lock_;
    HeldLock anchor_;
    HeldLock settings_;
    HeldLock movieList_;
    QString failure_;
};

MessageBoxes* messagesOverride = nullptr;
MessageBoxes* messagesStandard = nullptr;
ProgramStarter* programsOverride = nullptr;
InstanceGuard* instancesOverride = nullptr;

} // namespace

MessageBoxes& Messages()
{
    static LoggedMessages logged;
    if (messagesOverride != nullptr) {
        return *messagesOverride;
    }
    return messagesStandard != nullptr ? *messagesStandard : logged;
}

ProgramStarter& Programs()
{
    static RealProgramStarter real;
    return programsOverride != nullptr ? *programsOverride : real;
}

InstanceGuard& Instances()
{
    static LockFileInstanceGuard real;
    return instancesOverride != nullptr ? *instancesOverride : real;
}

void SetMessages(MessageBoxes* boxes)
{
    messagesOverride = boxes;
}

void SetStandardMessages(MessageBoxes* boxes)
{
    messagesStandard = boxes;
}

void SetPrograms(ProgramStarter* starter)
{
    programsOverride = starter;
}

void SetInstances(InstanceGuard* guard)
{
    instancesOverride = guard;
}
