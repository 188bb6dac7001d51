// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>

// What the program was asked on its command line: flickbin [--help] [--version] [FILE].
struct CommandLine
{
    enum class Request { Run, Help, Version, Wrong };
    Request request = Request::Run;
    // Why the command line is wrong, for Request::Wrong.
    QString error;
    // The video file to open, as an absolute path in the bytes the system gave; empty
    // when none was given.
    QByteArray file;
};

// Reads the arguments after the program's name. A relative file name is taken from
// currentFolder. Help and version are answered even when other arguments are wrong,
// since the toolkit's own options have not been taken out yet on a first reading.
CommandLine ParseCommandLine(const QByteArrayList& arguments, const QByteArray& currentFolder);

// argv[1] to argv[argc - 1], unchanged.
QByteArrayList ArgumentBytes(int argc, const char* const* argv);

// The texts printed for --help and --version; the version text ends with the video
// engine's line, which the caller asks of the engine module.
QString HelpText();
QString VersionText(const QString& engineVersion);

// Prints the answer to Help, Version or Wrong (to standard error) and returns the
// exit status. The engine's version is asked for only when it is printed.
int AnswerCommandLine(const CommandLine& line, const std::function<QString()>& engineVersion);
