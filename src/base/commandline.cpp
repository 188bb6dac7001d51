#include "base/commandline.h"

#include "base/globals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace {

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
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (optionsEnded || !argument.startsWith('-') || argument == "-") {
            positional.append(argument);
        }
    }
    return positional;
}

QString EngineVersion()
{
    QLibrary module(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(FLICKBIN_ENGINE_NAME)));
    if (!module.load()) {
        return QStringLiteral("libmpv: the video engine cannot be loaded: ") + module.errorString();
    }
    // The module links libmpv, so libmpv's own functions are found through it; this
    // program never links libmpv itself.
    using ApiVersion = unsigned long (*)();
    using Create = void* (*)();
    using GetString = char* (*)(void*, const char*);
    using Free = void (*)(void*);
    using Destroy = void (*)(void*);
    using SetOption = int (*)(void*, const char*, const char*);
    using Initialize = int (*)(void*);
    const auto apiVersion = reinterpret_cast<ApiVersion>(module.resolve("mpv_client_api_version"));
    if (apiVersion == nullptr) {
        return QStringLiteral("libmpv: not found in the video engine");
    }
    const unsigned long api = apiVersion();
    const QString apiText = QStringLiteral("%1.%2").arg(api >> 16).arg(api & 0xffff);
    QString release;
    const auto create = reinterpret_cast<Create>(module.resolve("mpv_create"));
    const auto getString = reinterpret_cast<GetString>(module.resolve("mpv_get_property_string"));
    const auto freeText = reinterpret_cast<Free>(module.resolve("mpv_free"));
    const auto destroy = reinterpret_cast<Destroy>(module.resolve("mpv_terminate_destroy"));
    const auto setOption = reinterpret_cast<SetOption>(module.resolve("mpv_set_option_string"));
    const auto initialize = reinterpret_cast<Initialize>(module.resolve("mpv_initialize"));
    if (create != nullptr && getString != nullptr && freeText != nullptr && destroy != nullptr &&
        setOption != nullptr && initialize != nullptr) {
        // libmpv refuses to start under a locale with other number formatting.
        std::setlocale(LC_NUMERIC, "C");
        if (void* handle = create()) {
            // The version is known once the core has started; it starts on nothing of the
            // user's: no configuration files, no scripts.
            setOption(handle, "config", "no");
            setOption(handle, "load-scripts", "no");
            setOption(handle, "ytdl", "no");
            if (char* text = initialize(handle) < 0 ? nullptr : getString(handle, "mpv-version")) {
                release = QString::fromUtf8(text);
                freeText(text);
            }
            destroy(handle);
        }
    }
    // "mpv-version" reads "mpv 0.35.1"; the library is libmpv.
    if (release.startsWith(QLatin1String("mpv "))) {
        release = release.mid(4);
    }
    if (release.isEmpty()) {
        return QStringLiteral("libmpv (client API %1)").arg(apiText);
    }
    return QStringLiteral("libmpv %1 (client API %2)").arg(release, apiText);
}

} // namespace

CommandLine ParseCommandLine(const QByteArrayList& arguments, const QByteArray& currentFolder)
{
    Options options;
    QStringList texts{QStringLiteral("flickbin")};
    for (const QByteArray& argument : arguments) {
        texts.append(QString::fromLocal8Bit(argument));
    }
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
        if (file.isEmpty()) {
            line.request = CommandLine::Request::Wrong;
            line.error = QStringLiteral("The file name is empty.");
            return line;
        }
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

QByteArray CurrentFolder()
{
    // getcwd with a null buffer sizes it itself (glibc).
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    return folder ? QByteArray(folder.get()) : QByteArray();
}

QString HelpText()
{
    Options options;
    QString text = options.parser.helpText();
    // The parser names the program after the running executable; name it as installed.
    const QString usage = QStringLiteral("Usage: ");
    if (text.startsWith(usage)) {
        const qsizetype space = text.indexOf(QLatin1Char(' '), usage.size());
        if (space > 0) {
            text.replace(usage.size(), space - usage.size(), QStringLiteral("flickbin"));
        }
    }
    return text;
}

QString VersionText()
{
    return QStringLiteral("%1\nQt %2\n%3\n").arg(gAppTitle, QString::fromLatin1(qVersion()), EngineVersion());
}

int AnswerCommandLine(const CommandLine& line)
{
    switch (line.request) {
    case CommandLine::Request::Help: std::fputs(HelpText().toLocal8Bit().constData(), stdout); return 0;
    case CommandLine::Request::Version: std::fputs(VersionText().toLocal8Bit().constData(), stdout); return 0;
    case CommandLine::Request::Wrong:
        std::fprintf(stderr, "flickbin: %s\nTry 'flickbin --help'.\n", line.error.toLocal8Bit().constData());
        return 2;
    case CommandLine::Request::Run: break;
    }
    return 0;
}
