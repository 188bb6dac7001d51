// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/commandline.h"

#include "base/globals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Turns raw argument bytes into one CommandLine and prints the answer when help, the version or an
// error is due. ParseCommandLine reads the arguments twice: as decoded text through the parser,
// which settles options and errors, and as bytes through PositionalBytes, which supplies the file
// name. ParseCommandLine and HelpText each build their own Options, so what is accepted and what
// is described come from one definition. AnswerCommandLine then maps the request to output and an
// exit status.
struct Options
{
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this help and ends.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Shows the versions of Flickbin, Qt and libmpv and ends.")};

    Options()
    {
        parser.setApplicationDescription(QStringLiteral("Plays video files and keeps a movie book."));
        parser.addOption(help);
        parser.addOption(version);
        parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A video file to play."),
                                     QStringLiteral("[file]"));
    }
};

// The positional arguments as the parser sees them (options have no values here), but
// as bytes: the parser only knows decoded text, which loses names that are not valid
// in the system's character set.
QByteArrayList PositionalBytes(const QByteArrayList& arguments)
{
    QByteArrayList positional;
    bool optionsEnded = false;
    for (const QByteArray& argument : arguments) {
        // Only the first "--" is dropped; after it every argument counts as a name, so "--"
        // "-a.mkv" yields "-a.mkv". A lone "-" is a name as well.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (optionsEnded || !argument.startsWith('-') || argument == "-") {
            positional.append(argument);
        }
    }
    return positional;
}

} // namespace

CommandLine ParseCommandLine(const QByteArrayList& arguments, const QByteArray& currentFolder)
{
    Options options;
    // The parser skips the first entry as the program's name, which ArgumentBytes has left out, so
    // one is put back here.
    QStringList texts{QStringLiteral("flickbin")};
    for (const QByteArray& argument : arguments) {
        texts.append(QString::fromLocal8Bit(argument));
    }
    // The result is kept for later: an unknown option makes this false, yet help and version can
    // still be found set. With both given, help wins.
    const bool parsed = options.parser.parse(texts);
    CommandLine line;
    if (options.parser.isSet(options.help)) {
        line.request = CommandLine::Request::Help;
        return line;
    }
    if (options.parser.isSet(options.version)) {
        line.request = CommandLine::Request::Version;
        return line;
    }
    if (!parsed) {
        line.request = CommandLine::Request::Wrong;
        line.error = options.parser.errorText();
        return line;
    }
    const QByteArrayList positional = PositionalBytes(arguments);
    if (positional.size() > 1) {
        line.request = CommandLine::Request::Wrong;
        line.error = QStringLiteral("Give one file at most.");
        return line;
    }
    if (positional.size() == 1) {
        const QByteArray& file = positional.front();
        // An empty argument counts as positional, and joining it would name the folder itself.
        if (file.isEmpty()) {
            line.request = CommandLine::Request::Wrong;
            line.error = QStringLiteral("The file name is empty.");
            return line;
        }
        // Without a current folder a relative name stays relative. Otherwise "/films" and "a.mkv"
        // give "/films/a.mkv", while "/" gives "/a.mkv" with no doubled slash.
        if (file.startsWith('/') || currentFolder.isEmpty()) {
            line.file = file;
        } else if (currentFolder.endsWith('/')) {
            line.file = currentFolder + file;
        } else {
            line.file = currentFolder + '/' + file;
        }
    }
    return line;
}

QByteArrayList ArgumentBytes(int argc, const char* const* argv)
{
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QByteArray(argv[i]));
    }
    return arguments;
}

QString HelpText()
{
    Options options;
    QString text = options.parser.helpText();
    // The parser names the program after the running executable; name it as installed.
    const QString usage = QStringLiteral("Usage: ");
    // In "Usage: ./player [options]" the name starts at 7 and the next space is at 15, so 8
    // characters are replaced. Text that starts otherwise is left alone.
    if (text.startsWith(usage)) {
        const qsizetype space = text.indexOf(QLatin1Char(' '), usage.size());
        if (space > 0) {
            text.replace(usage.size(), space - usage.size(), QStringLiteral("flickbin"));
        }
    }
    return text;
}

QString VersionText(const QString& engineVersion)
{
    // All three values go in with one arg() call, so a "%1" inside the engine's text is not
    // substituted again.
    return QStringLiteral("%1\nQt %2\n%3\n").arg(gAppTitle, QString::fromLatin1(qVersion()), engineVersion);
}

int AnswerCommandLine(const CommandLine& line, const std::function<QString()>& engineVersion)
{
    switch (line.request) {
    case CommandLine::Request::Help: std::fputs(HelpText().toLocal8Bit().constData(), stdout); return 0;
    case CommandLine::Request::Version:
        std::fputs(VersionText(engineVersion()).toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Request::Wrong:
        std::fprintf(stderr, "flickbin: %s\nTry 'flickbin --help'.\n", line.error.toLocal8Bit().constData());
        return 2;
    // Prints nothing and shares status 0 with answered requests, so callers must look at the
    // request itself.
    case CommandLine::Request::Run: break;
    }
    return 0;
}
