// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The places where the program meets the outside world: message boxes, starting
// another program and the previous-instance test. Each has a real implementation
// that is used unless a test installs its own; the message boxes' one is a window,
// so the program installs it (SetStandardMessages) from the layer that shows windows.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // A plain notice: OK button, no icon.
    virtual void notice(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A failure the user must know of: OK button, warning icon.
    virtual void warning(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A Yes/No question with Yes as the default button and the question icon.
    virtual bool confirm(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A failure that trying again may mend: Retry and Cancel, warning icon. True for Retry.
    virtual bool retry(QWidget* parent, const QString& caption, const QString& text) = 0;
    // Replaces the text of the warning that is up now, the innermost if several are:
    // a later failure of the same kind is told in the box already shown. False when no
    // warning is up.
    virtual bool rewordWarning(const QString& text)
    {
        static_cast<void>(text);
        return false;
    }
};

class ProgramStarter
{
public:
    virtual ~ProgramStarter() = default;
    // Starts a separate program, never through a shell, and does not wait for it.
    // On failure returns false and says why in *error.
    virtual bool start(const QString& program, const QStringList& arguments, QString* error) = 0;
    // Starts it as start() does and, should it end in failure, calls failed later on
    // this thread with its exit status (-1 for a crash). Nothing here ever stops it, so
    // it may outlive this process. A replacement that only starts is the default.
    virtual bool startWatched(const QString& program, const QStringList& arguments,
                              const std::function<void(int status)>& failed, QString* error)
    {
        static_cast<void>(failed);
        return start(program, arguments, error);
    }
};

class InstanceGuard
{
public:
    virtual ~InstanceGuard() = default;
    // True when this process is the only running copy of the program; it stays so
    // until the process ends.
    virtual bool claim() = 0;
    // Why the last claim() was refused when no other copy holds the files (the lock
    // could not be made safely); empty when another copy runs.
    virtual QString failure() const { return {}; }
};

MessageBoxes& Messages();
ProgramStarter& Programs();
InstanceGuard& Instances();

// The message boxes used when no replacement is installed; until then a message is
// logged and a question answered no. The caller keeps ownership.
void SetStandardMessages(MessageBoxes* boxes);

// Installs a replacement; nullptr puts the real one back. The caller keeps ownership.
void SetMessages(MessageBoxes* boxes);
void SetPrograms(ProgramStarter* starter);
void SetInstances(InstanceGuard* guard);
