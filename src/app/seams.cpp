/*
 * Puts message boxes, program starts and the single-instance claim behind interfaces, each reached
 * through an accessor that returns the replacement if one is set and the real object otherwise.
 * The real objects are static locals, built on the first call of their accessor even while a
 * replacement is in place. Replacements are not owned: whoever sets one keeps it alive until it
 * sets null, which brings the real object back.
 */
#include "app/seams.h"

#include "app/instancelock.h"
#include "app/paths.h"
#include "app/userfolders.h"

#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

namespace {

class RealMessageBoxes final : public MessageBoxes
{
public:
    void notice(QWidget* parent, const QString& caption, const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
        box.exec();
    }

    void warning(QWidget* parent, const QString& caption, const QString& text) override
    {
        QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
        box.exec();
    }

    bool confirm(QWidget* parent, const QString& caption, const QString& text) override
    {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
        box.setDefaultButton(QMessageBox::Yes);
        // Escape or closing the box counts as No, the one button with a refusing role, so only an
        // explicit Yes gives true.
        return box.exec() == QMessageBox::Yes;
    }

    bool retry(QWidget* parent, const QString& caption, const QString& text) override
    {
        QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Retry | QMessageBox::Cancel, parent);
        box.setDefaultButton(QMessageBox::Retry);
        return box.exec() == QMessageBox::Retry;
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
        // Detached, the program outlives both this local QProcess and our own process. True means
        // that it was started, not that it went on to succeed.
        if (process.startDetached()) {
            return true;
        }
        if (error != nullptr) {
            *error = process.errorString();
        }
        return false;
    }
};

// One lock per user and per program folder: two copies writing the same settings
// and movie list would undo each other's saves. A lock left by a process that has
// died is taken over.
class LockFileInstanceGuard final : public InstanceGuard
{
public:
    bool claim() override
    {
        // A repeated claim keeps the first lock, even if the settings folder has changed since,
        // and works out no path again.
        if (lock_.isHeld()) {
            return true;
        }
        QString folder = InstanceLockFolder();
        if (folder.isEmpty()) {
            folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        }
        if (folder.isEmpty()) {
            folder = QDir::tempPath();
        }
        // The only sound reason to refuse is a live holder; anything else (an
        // unwritable lock folder) must not keep the user from the program.
        return lock_.tryLock(QDir(folder).filePath(InstanceLockName(SettingsFolder()))) !=
               HeldLock::Outcome::HeldElsewhere;
    }

private:
    HeldLock lock_;
};

MessageBoxes* messagesOverride = nullptr;
ProgramStarter* programsOverride = nullptr;
InstanceGuard* instancesOverride = nullptr;

} // namespace

MessageBoxes& Messages()
{
    static RealMessageBoxes real;
    return messagesOverride != nullptr ? *messagesOverride : real;
}

ProgramStarter& Programs()
{
    static RealProgramStarter real;
    return programsOverride != nullptr ? *programsOverride : real;
}

InstanceGuard& Instances()
{
    // Static, so the lock lasts until the process exits; a guard local to the caller would give it
    // up on return.
    static LockFileInstanceGuard real;
    return instancesOverride != nullptr ? *instancesOverride : real;
}

void SetMessages(MessageBoxes* boxes)
{
    messagesOverride = boxes;
}

void SetPrograms(ProgramStarter* starter)
{
    programsOverride = starter;
}

void SetInstances(InstanceGuard* guard)
{
    instancesOverride = guard;
}
