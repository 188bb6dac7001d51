// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Pictures of the moment: the pictures folder as xdg-user-dirs gives it, the names of
// the pictures, and a save that never replaces a file already there.

#include "base/picturefiles.h"
#include "base/savefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a folder holds, as the bytes of the names.
QList<QByteArray> Entries(const QByteArray& folder)
{
    QList<QByteArray> names;
    // A folder that cannot be opened gives an empty list, the same as a folder with nothing in it.
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0) {
                // The append copies the bytes, which matters because the next readdir may
                // overwrite the entry.
                names.append(entry->d_name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

} // namespace

// The rules on names and paths run over tables of plain bytes. The slots without a _data partner
// work on real files, each in a temporary folder of its own.
class PictureFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void picturesFolder_data();
    void picturesFolder();
    void picturesFolderOfTheEnvironment();
    void pictureName_data();
    void pictureName();
    void shownPath_data();
    void shownPath();
    void newFileTakesTheFirstFreeName();
    void newFileMakesItsFolder();
    void newFileFailsWithTheReason();
};

void PictureFilesTest::picturesFolder_data()
{
    QTest::addColumn<QByteArray>("userDirs");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("folder");
    const QByteArray home = "/home/ann";
    // Without any setting the folder is Pictures under the home; the refused values further down
    // fall back to the same place.
    QTest::newRow("no file") << QByteArray() << home << QByteArray("/home/ann/Pictures");
    QTest::newRow("under home") << QByteArray("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n") << home
                                << QByteArray("/home/ann/Bilder");
    QTest::newRow("as xdg-user-dirs writes it")
        << QByteArray("# This file is written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                      "XDG_PICTURES_DIR=\"$HOME/Images\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n")
        << home << QByteArray("/home/ann/Images");
    // An absolute path is taken without the home, and its closing slash is dropped.
    QTest::newRow("absolute") << QByteArray("XDG_PICTURES_DIR=\"/srv/photos/\"") << home
                              << QByteArray("/srv/photos");
    QTest::newRow("spaces and CR LF") << QByteArray("  XDG_PICTURES_DIR = \"$HOME/My Pictures\"\r\n") << home
                                      << QByteArray("/home/ann/My Pictures");
    // After the C++ escapes the input holds a backslash before each inner quote. Those quotes must
    // not end the value, and the backslashes are gone from the result.
    QTest::newRow("escaped quote") << QByteArray("XDG_PICTURES_DIR=\"$HOME/say \\\"cheese\\\"\"") << home
                                   << QByteArray("/home/ann/say \"cheese\"");
    QTest::newRow("not UTF-8") << QByteArray("XDG_PICTURES_DIR=\"$HOME/Bilder \xe9t\xe9\"") << home
                               << QByteArray("/home/ann/Bilder \xe9t\xe9");
    // Dropping the closing slash leaves the home, which is a valid answer and not a reason to fall
    // back to Pictures.
    QTest::newRow("the home itself") << QByteArray("XDG_PICTURES_DIR=\"$HOME/\"") << home << home;
    QTest::newRow("the last one counts")
        << QByteArray("XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n") << home
        << QByteArray("/home/ann/b");
    // A value that is neither absolute nor under $HOME is ignored, not joined to the home: the
    // result is Pictures, not Pictures2.
    QTest::newRow("relative") << QByteArray("XDG_PICTURES_DIR=\"Pictures2\"") << home
                              << QByteArray("/home/ann/Pictures");
    QTest::newRow("another variable")
        << QByteArray("XDG_PICTURES_DIR=\"$XDG_DATA_HOME/p\"") << home << QByteArray("/home/ann/Pictures");
    // $HOMEWORK starts with the letters of $HOME, so a bare prefix test would wrongly give
    // /home/annWORK/p.
    QTest::newRow("a longer name") << QByteArray("XDG_PICTURES_DIR=\"$HOMEWORK/p\"") << home
                                   << QByteArray("/home/ann/Pictures");
    QTest::newRow("not quoted") << QByteArray("XDG_PICTURES_DIR=$HOME/p") << home
                                << QByteArray("/home/ann/Pictures");
    QTest::newRow("commented out") << QByteArray("#XDG_PICTURES_DIR=\"$HOME/p\"") << home
                                   << QByteArray("/home/ann/Pictures");
    // The name must match as a whole: this one has the wanted name as its beginning and an S after
    // it.
    QTest::newRow("another folder") << QByteArray("XDG_PICTURES_DIRS=\"$HOME/p\"") << home
                                    << QByteArray("/home/ann/Pictures");
    // The home is joined as it stands, which gives two slashes; the system reads them as one
    // inside a path.
    QTest::newRow("home with a slash") << QByteArray("XDG_PICTURES_DIR=\"$HOME/p\"")
                                       << QByteArray("/home/ann/") << QByteArray("/home/ann//p");
    // Without an absolute home the answer is empty, even though the configured path here does not
    // depend on the home.
    QTest::newRow("no home") << QByteArray("XDG_PICTURES_DIR=\"/srv/p\"") << QByteArray() << QByteArray();
    QTest::newRow("relative home") << QByteArray() << QByteArray("ann") << QByteArray();
}

void PictureFilesTest::picturesFolder()
{
    QFETCH(QByteArray, userDirs);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, folder);
    QCOMPARE(PicturesFolderOf(userDirs, home), folder);
}

void PictureFilesTest::picturesFolderOfTheEnvironment()
{
    QTemporaryDir dir;
    // Home and configuration are separate folders, so the result shows which user-dirs.dirs was
    // read.
    const QByteArray home = QFile::encodeName(dir.filePath(QStringLiteral("home")));
    const QByteArray config = QFile::encodeName(dir.filePath(QStringLiteral("config")));
    QVERIFY(QDir().mkpath(QFile::decodeName(home + "/.config")) && QDir().mkpath(QFile::decodeName(config)));
    QFile own(QFile::decodeName(config + "/user-dirs.dirs"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("XDG_PICTURES_DIR=\"$HOME/Configured\"\n");
    // Closing writes out what QFile still buffers, so PicturesFolder finds the full line.
    own.close();
    // Both variables hold for the whole process from here on; the later slots pass their folders
    // as arguments.
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", config);
    QCOMPARE(PicturesFolder(), home + "/Configured");
    // A relative configuration folder is ignored for ~/.config, which has no file here.
    qputenv("XDG_CONFIG_HOME", "config");
    QCOMPARE(PicturesFolder(), home + "/Pictures");
    // A pipe in its place is not waited on.
    QVERIFY(::mkfifo((home + "/.config/user-dirs.dirs").constData(), 0600) == 0);
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. The call must return and fall back as if there were no file.
    QCOMPARE(PicturesFolder(), home + "/Pictures");
}

void PictureFilesTest::pictureName_data()
{
    QTest::addColumn<QByteArray>("clip");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("name");
    // The time is cut to whole seconds, not rounded: 755.9 becomes 755, which is 12 * 60 + 35,
    // while rounding would give 0-12-36. Number 1 adds no suffix; the count in brackets starts at
    // 2.
    QTest::newRow("first") << QByteArray("/v/ep01.mkv") << 755.9 << 1 << QByteArray("ep01 0-12-35.png");
    QTest::newRow("second") << QByteArray("/v/ep01.mkv") << 755.0 << 2 << QByteArray("ep01 0-12-35 (2).png");
    QTest::newRow("tenth") << QByteArray("/v/ep01.mkv") << 0.0 << 10 << QByteArray("ep01 0-00-00 (10).png");
    // 36061 is 10 * 3600 + 60 + 1. Hours are not padded, while minutes and seconds take two
    // digits.
    QTest::newRow("hours") << QByteArray("/v/film.mp4") << 36061.0 << 1 << QByteArray("film 10-01-01.png");
    // NaN has no integer value, and converting it to one is undefined in C++, so it must be caught
    // before the time is split; it counts as zero.
    QTest::newRow("no time") << QByteArray("/v/film.mp4") << qQNaN() << 1 << QByteArray("film 0-00-00.png");
    QTest::newRow("before the start")
        << QByteArray("/v/film.mp4") << -3.0 << 1 << QByteArray("film 0-00-00.png");
    QTest::newRow("last extension only")
        << QByteArray("/v/a.b.c.mkv") << 1.0 << 1 << QByteArray("a.b.c 0-00-01.png");
    QTest::newRow("no extension") << QByteArray("/v/film") << 1.0 << 1 << QByteArray("film 0-00-01.png");
    // A dot at the start belongs to the name, so .film has no extension to cut off.
    QTest::newRow("hidden") << QByteArray("/v/.film") << 1.0 << 1 << QByteArray(".film 0-00-01.png");
    // The only dot is in the folder, so the search for an extension must stay within the last part
    // of the path.
    QTest::newRow("dot in the folder")
        << QByteArray("/v.d/film") << 1.0 << 1 << QByteArray("film 0-00-01.png");
    QTest::newRow("bytes kept") << QByteArray("/v/caf\xe9.avi") << 1.0 << 1
                                << QByteArray("caf\xe9 0-00-01.png");
    const QByteArray tail = " 0-00-01 (2).png";
    // The clip's name is 251 + 4 = 255 bytes, as long as a name may be. The tail takes 16 bytes,
    // so 239 remain for the stem: the stem is cut and the time, number and extension stay whole.
    QTest::newRow("long, cut to fit") << QByteArray("/v/" + QByteArray(251, 'a') + ".mkv") << 1.0 << 2
                                      << QByteArray(255 - tail.size(), 'a') + tail;
    // Two bytes a character: an odd cut would fall in one.
    const QByteArray accents = QByteArray("\xc3\xa9").repeated(120);
    // The stem has 240 bytes and 239 would fit, but that would split the last character. The cut
    // goes back to 238 bytes, or 119 characters, and the name ends up with 254.
    QTest::newRow("long, cut between characters")
        << QByteArray("/v/" + accents + ".mkv") << 1.0 << 2 << accents.left(238) + tail;
}

void PictureFilesTest::pictureName()
{
    QFETCH(QByteArray, clip);
    QFETCH(double, seconds);
    QFETCH(int, number);
    QFETCH(QByteArray, name);
    QCOMPARE(PictureFileName(clip, seconds, number), name);
    // Reached only when the result equals the expected name, so the limit holds for the result
    // too. It counts bytes, not characters.
    QVERIFY(name.size() <= 255);
}

void PictureFilesTest::shownPath_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("shown");
    QTest::newRow("under home") << QByteArray("/home/ann/Pictures/Flickbin/a.png") << QByteArray("/home/ann")
                                << QStringLiteral("~/Pictures/Flickbin/a.png");
    QTest::newRow("home with a slash")
        << QByteArray("/home/ann/a.png") << QByteArray("/home/ann/") << QStringLiteral("~/a.png");
    // The home must end at a slash in the path: /home/anne begins with /home/ann but is another
    // folder.
    QTest::newRow("a longer name") << QByteArray("/home/anne/a.png") << QByteArray("/home/ann")
                                   << QStringLiteral("/home/anne/a.png");
    QTest::newRow("elsewhere") << QByteArray("/srv/a.png") << QByteArray("/home/ann")
                               << QStringLiteral("/srv/a.png");
    // With the root as home every absolute path would be under it, so no tilde is put in.
    QTest::newRow("home is the root") << QByteArray("/a.png") << QByteArray("/") << QStringLiteral("/a.png");
    // The lone byte 0xe9 is not valid UTF-8; it is shown as the Latin-1 character of that value
    // and not as a replacement mark.
    QTest::newRow("Latin-1") << QByteArray("/home/ann/caf\xe9.png") << QByteArray("/home/ann")
                             << QStringLiteral("~/caf\u00e9.png");
}

void PictureFilesTest::shownPath()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, home);
    QFETCH(QString, shown);
    QCOMPARE(ShownPicturePath(path, home), shown);
}

void PictureFilesTest::newFileTakesTheFirstFreeName()
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    // Names as bytes that are not UTF-8: kept, never read through a QString.
    const auto nameFor = [](int number) { return "ep\xe9 0-00-01 " + QByteArray::number(number) + ".png"; };
    // Reads at most 64 bytes, enough for the short contents used here. A file that cannot be
    // opened or read gives an empty array, which fails the comparisons below.
    const auto read = [&folder](const QByteArray& name) {
        QByteArray content(64, '\0');
        const int fd = ::open((folder + '/' + name).constData(), O_RDONLY);
        content.resize(fd < 0 ? 0 : qMax<ssize_t>(0, ::read(fd, content.data(), content.size())));
        ::close(fd);
        return content;
    };
    // The first name is someone's file, the second a link to one: neither is touched.
    const int fd = ::open((folder + '/' + nameFor(1)).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0 && ::write(fd, "mine", 4) == 4);
    ::close(fd);
    const QByteArray target = folder + "/target";
    // The link's target does not exist. A check that follows links would call this name free, and
    // a plain create would then write through it and make the target.
    QVERIFY(::symlink(target.constData(), (folder + '/' + nameFor(2)).constData()) == 0);
    QString error;
    // Numbers 1 and 2 are taken, so the save settles on 3 and returns the full path it used.
    QCOMPARE(SaveAsNewFile(folder, nameFor, "picture", &error), folder + '/' + nameFor(3));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(read(nameFor(1)), QByteArray("mine"));
    // Had the save gone through the link, this file would now exist.
    QVERIFY(!QFile::exists(QFile::decodeName(target)));
    QCOMPARE(read(nameFor(3)), QByteArray("picture"));
    // The next takes the next name, and no temporary is left behind.
    QCOMPARE(SaveAsNewFile(folder, nameFor, "again", &error), folder + '/' + nameFor(4));
    QCOMPARE(read(nameFor(4)), QByteArray("again"));
    const QList<QByteArray> entries = Entries(folder);
    // The four are the first file, the link and the two saved pictures; a leftover temporary would
    // be a fifth.
    QCOMPARE(entries.size(), 4);
    // Qt's own removal would not find these names.
    for (const QByteArray& name : entries) {
        ::unlink((folder + '/' + name).constData());
    }
}

void PictureFilesTest::newFileMakesItsFolder()
{
    QTemporaryDir dir;
    // Neither of the two levels exists yet, so the save has to make the parent as well.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/Pictures/Flickbin";
    QString error;
    // The name is the same for every number, which works only because it is free at the first try.
    const QByteArray path = SaveAsNewFile(
        folder, [](int) { return QByteArray("a.png"); }, "picture", &error);
    QCOMPARE(path, folder + "/a.png");
    QVERIFY(QFile::exists(QFile::decodeName(path)));
}

void PictureFilesTest::newFileFailsWithTheReason()
{
    // A file where the pictures folder should be: nothing is written, and the folder
    // that could not be made is named.
    QTemporaryDir dir;
    // A plain file takes the place of the parent folder, so making Flickbin below it must fail,
    // for root as well.
    const QByteArray blocked = QFile::encodeName(dir.path()) + "/Pictures";
    QFile file(QFile::decodeName(blocked));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QString error;
    // An empty path is how SaveAsNewFile reports failure; the reason is in error.
    QVERIFY(SaveAsNewFile(
                blocked + "/Flickbin", [](int) { return QByteArray("a.png"); }, "picture", &error)
                .isEmpty());
    QVERIFY2(error.contains(QStringLiteral("Pictures/Flickbin")), qPrintable(error));
    // Hidden and system entries are listed too, so a temporary with a leading dot would be seen.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("Pictures")});
}

QTEST_GUILESS_MAIN(PictureFilesTest)
#include "test_picturefiles.moc"
