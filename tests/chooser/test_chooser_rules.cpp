// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The chooser's rules without a window: file-name patterns, the folder list's lines,
// the joined answer, which drive holds a path, which volumes are offered, and what a
// folder's listing holds.

#include "base/paths.h"
#include "chooser/filepattern.h"
#include "chooser/folders.h"
#include "chooser/volumes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Checks the chooser's plain functions and its FilePattern class by calling them directly and
// comparing results. Several checks are table-driven: a slot ending in _data fills rows, and Qt
// Test then runs the slot of the same name without that ending once per row. Most inputs are
// literals, so no disk is touched; the last two tests build real files, folders and links in a
// temporary directory that is removed when the test returns. The tests share no state and can run
// alone or in any order.
class ChooserRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds the table by name alone, so renaming one half of such a pair without the other
    // leaves the test with no rows to fetch.
    void pattern_data();
    void pattern();
    void dotNamesShown_data();
    void dotNamesShown();
    void matchingNamesKeepsOrder();
    void answer_data();
    void answer();
    void folderLines();
    void driveOfPath_data();
    void driveOfPath();
    void pickableVolume_data();
    void pickableVolume();
    void listingHoldsEveryNameUnchanged();
    void unreadableFolder();
};

// Values streamed into a row must follow the order and types of the addColumn calls, and the names
// there must equal the variables in the QFETCH lines of pattern().
void ChooserRulesTest::pattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");

    QTest::newRow("*.* matches a dotted name") << "*.*"
                                               << "clip.avi" << true;
    QTest::newRow("*.* matches a name without a dot") << "*.*"
                                                      << "README" << true;
    // As an ordinary wildcard *.* would match here, with the first star taking nothing. A name
    // with a leading dot is taken only by a pattern that itself starts with a dot.
    QTest::newRow("*.* leaves a leading-dot name out") << "*.*"
                                                       << ".hidden" << false;
    QTest::newRow("*.avi leaves a hidden .avi out") << "*.avi"
                                                    << ".clip.avi" << false;
    QTest::newRow("* leaves a leading-dot name out") << "*"
                                                     << ".hidden" << false;
    QTest::newRow(".* takes a leading-dot name") << ".*"
                                                 << ".hidden" << true;
    QTest::newRow(".* takes no plain name") << ".*"
                                            << "clip.avi" << false;
    QTest::newRow("dot pattern among others, hidden") << "*.mkv; .h*"
                                                      << ".hidden" << true;
    QTest::newRow("dot pattern among others, plain") << "*.mkv; .h*"
                                                     << "a.mkv" << true;
    // The dot rule is applied pattern by pattern, not to the list as a whole. Here *.mkv may not
    // take a leading dot, and .h* wants an h where the name has an x, so the .h* beside it does
    // not open *.mkv to hidden names.
    QTest::newRow("dot pattern among others, hidden .mkv") << "*.mkv; .h*"
                                                           << ".x.mkv" << false;
    QTest::newRow("*.AVI ignores case") << "*.AVI"
                                        << "clip.avi" << true;
    QTest::newRow("*.avi ignores case") << "*.avi"
                                        << "CLIP.AVI" << true;
    QTest::newRow("*.AVI narrows") << "*.AVI"
                                   << "clip.mkv" << false;
    QTest::newRow("*.AVI needs the whole extension") << "*.AVI"
                                                     << "clip.avi.part" << false;
    QTest::newRow("non-ASCII case") << "*.avi"
                                    << "ÉLAN.AVI" << true;
    QTest::newRow("non-ASCII letters folded") << "é*"
                                              << "Élan.avi" << true;
    QTest::newRow("? is one character") << "clip?.avi"
                                        << "clip1.avi" << true;
    QTest::newRow("? is not zero characters") << "clip?.avi"
                                              << "clip.avi" << false;
    // QString stores this character as two UTF-16 units. Matching unit by unit, the question mark
    // would take the first half and then compare the second half with the dot, and fail.
    QTest::newRow("? takes a character outside the BMP whole")
        << "?.avi" << QString::fromUtf8("\xF0\x9F\x8E\xAC.avi") << true;
    QTest::newRow("several patterns, first") << "*.avi;*.mkv"
                                             << "a.avi" << true;
    QTest::newRow("several patterns, second") << "*.avi;*.mkv"
                                              << "a.MKV" << true;
    QTest::newRow("several patterns, neither") << "*.avi;*.mkv"
                                               << "a.mp4" << false;
    QTest::newRow("spaces around patterns") << " *.avi ; *.mkv "
                                            << "a.mkv" << true;
    // A final .* also accepts a name with no extension at all, although the pattern contains a
    // literal dot that the name lacks.
    QTest::newRow("NAME.* matches NAME") << "clip.*"
                                         << "clip" << true;
    QTest::newRow("NAME.* matches NAME.EXT") << "clip.*"
                                             << "clip.mp4" << true;
    QTest::newRow("literal name") << "clip.avi"
                                  << "clip.avi" << true;
    // The first star takes X and the second has to grow from nothing to XbY before c fits. A
    // matcher that settled on the shortest stretch for a star and never retried would fail here.
    QTest::newRow("star in the middle backtracks") << "a*b*c"
                                                   << "aXbXbYc" << true;
    QTest::newRow("star in the middle fails") << "a*b*c"
                                              << "aXbXbY" << false;
    QTest::newRow("brackets are plain characters") << "[a].avi"
                                                   << "[a].avi" << true;
    // Read as a character set, [a] would stand for the single letter a and this row would match.
    QTest::newRow("brackets are not a set") << "[a].avi"
                                            << "a.avi" << false;
    QTest::newRow("blank pattern means *.*") << "  "
                                             << "README" << true;
    // Splitting at the semicolons leaves only empty pieces. They count as no pattern at all, which
    // gives the same default as a blank field instead of a filter that hides everything.
    QTest::newRow("only separators means *.*") << ";;"
                                               << "x.y" << true;
    // The name tested is a bare entry name without a slash, so the literal /etc/ at the front of
    // the pattern has nothing to match.
    QTest::newRow("a folder path never matches a name") << "/etc/*"
                                                        << "passwd" << false;
    QTest::newRow("nothing matches") << "*.xyz"
                                     << "clip.avi" << false;
}

void ChooserRulesTest::pattern()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(FilePattern(pattern).matches(name), matches);
}

// Covers the yes-or-no question of whether a pattern text asks for dot names. Only a dot at the
// start of one of the patterns counts, after blanks are skipped: .* and the second part of
// *.mkv;.* do, the dot inside *.avi does not.
void ChooserRulesTest::dotNamesShown_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("shown");
    QTest::newRow("*.*") << "*.*" << false;
    QTest::newRow("blank") << "" << false;
    QTest::newRow("a dot later") << "*.avi" << false;
    QTest::newRow(".*") << ".*" << true;
    QTest::newRow("after blanks") << "  .config" << true;
    QTest::newRow("one of several") << "*.mkv;.*" << true;
}

void ChooserRulesTest::dotNamesShown()
{
    QFETCH(QString, pattern);
    QFETCH(bool, shown);
    QCOMPARE(ShowsDotNames(pattern), shown);
}

void ChooserRulesTest::matchingNamesKeepsOrder()
{
    // Compiles the pattern once and tests the names in sequence, so the output keeps the input's
    // order and spelling. With *.AVI the five names shrink to a.avi, B.AVI and d.Avi.
    const auto MatchingNames = [](const QStringList& names, const QString& pattern) {
        const FilePattern compiled(pattern);
        QStringList out;
        for (const QString& name : names) {
            if (compiled.matches(name)) {
                out.append(name);
            }
        }
        return out;
    };
    const QStringList names{"a.avi", "B.AVI", "c.mkv", "README", "d.Avi"};
    QCOMPARE(MatchingNames(names, QStringLiteral("*.AVI")), QStringList({"a.avi", "B.AVI", "d.Avi"}));
    QCOMPARE(MatchingNames(names, QStringLiteral("*.*")), names);
    QCOMPARE(MatchingNames(names, QStringLiteral("*.xyz")), QStringList());
}

void ChooserRulesTest::answer_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("answer");

    QTest::newRow("at the root") << "/"
                                 << "CLIP.AVI"
                                 << "/CLIP.AVI";
    QTest::newRow("below the root") << "/home/movies"
                                    << "CLIP.AVI"
                                    << "/home/movies/CLIP.AVI";
    // The separator is added only when the folder does not already end in one; otherwise this
    // would give /media/usb//a b.mkv. The root row depends on the same rule.
    QTest::newRow("folder ending in a separator") << "/media/usb/"
                                                  << "a b.mkv"
                                                  << "/media/usb/a b.mkv";
    // The leading blank and dot must survive, since a trimmed name would refer to a different
    // file.
    QTest::newRow("name kept as listed") << "/v"
                                         << " .x é.AVI"
                                         << "/v/ .x é.AVI";
}

void ChooserRulesTest::answer()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, answer);
    // ChooserAnswer works on bytes, so inputs and expectation are encoded the same way and the
    // comparison is byte for byte.
    QCOMPARE(ChooserAnswer(QFile::encodeName(folder), QFile::encodeName(name)), QFile::encodeName(answer));
}

// An open folder becomes one line per ancestor, then its own line, then its subfolders one level
// deeper. /home/ann gives depths 0, 1 and 2 for the path and 3 for both children, which stay in
// the order they were passed in.
void ChooserRulesTest::folderLines()
{
    using Kind = FolderEntry::Kind;
    const QList<FolderEntry> lines = FolderListEntries("/home/ann", {"Filme \xc3\xa9", ".cache"});
    // QCOMPARE leaves the test on a mismatch, so this check also keeps the loop below from
    // indexing past the expected lists.
    QCOMPARE(lines.size(), 5);
    const QStringList paths{"/", "/home", "/home/ann", "/home/ann/Filme é", "/home/ann/.cache"};
    const QStringList names{"/", "home", "ann", "Filme é", ".cache"};
    const QList<int> depths{0, 1, 2, 3, 3};
    const QList<Kind> kinds{Kind::Ancestor, Kind::Ancestor, Kind::Open, Kind::Subfolder, Kind::Subfolder};
    for (int i = 0; i < lines.size(); ++i) {
        QCOMPARE(lines[i].path, QFile::encodeName(paths[i]));
        QCOMPARE(lines[i].name, names[i]);
        QCOMPARE(lines[i].depth, depths[i]);
        QCOMPARE(lines[i].kind, kinds[i]);
    }

    // The root has no ancestors, so the first line is already the open folder, and its child's
    // path must carry a single slash.
    const QList<FolderEntry> atRoot = FolderListEntries("/", {"tmp"});
    QCOMPARE(atRoot.size(), 2);
    QCOMPARE(atRoot[0].kind, Kind::Open);
    QCOMPARE(atRoot[1].path, QByteArray("/tmp"));
    QCOMPARE(atRoot[1].depth, 1);

    // Names that are not UTF-8 keep their bytes in the path and are shown readably.
    const QList<FolderEntry> latin1 = FolderListEntries("/m/caf\xe9", {"\xe9t\xe9"});
    // Index 2 is the open folder, after / and m, and index 3 is its subfolder.
    QCOMPARE(latin1[2].name, QStringLiteral("caf\u00e9"));
    QCOMPARE(latin1[3].path, QByteArray("/m/caf\xe9/\xe9t\xe9"));
    QCOMPARE(latin1[3].name, QStringLiteral("\u00e9t\u00e9"));
}

void ChooserRulesTest::driveOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");

    QTest::newRow("root holds everything") << "/home/ann"
                                           << "/";
    // Both / and /media/usb contain this path; the longer root must be chosen whatever the order
    // of the list.
    QTest::newRow("deepest root wins") << "/media/usb/films"
                                       << "/media/usb";
    QTest::newRow("the mount point itself") << "/media/usb"
                                            << "/media/usb";
    // /media/usb is a textual prefix of /media/usb2/films, but the next character is 2 and not a
    // slash, so only / holds the path.
    QTest::newRow("a name that only starts alike") << "/media/usb2/films"
                                                   << "/";
}

void ChooserRulesTest::driveOfPath()
{
    QFETCH(QString, path);
    QFETCH(QString, drive);
    const QStringList roots{"/", "/media/usb", "/mnt/nas"};
    QCOMPARE(DriveOfPath(path, roots), drive);
    // No row's path lies below /mnt/nas, so with that as the only root the answer is an empty
    // string.
    QCOMPARE(DriveOfPath(path, {"/mnt/nas"}), QString());
}

// The decision needs both the mount point and the file system type. The type is wrapped in
// QByteArray because Qt Test would store a plain literal as a QString, which does not fit the
// column.
void ChooserRulesTest::pickableVolume_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("pickable");

    QTest::newRow("root") << "/" << QByteArray("ext4") << true;
    QTest::newRow("root on overlay") << "/" << QByteArray("overlay") << true;
    QTest::newRow("usb stick") << "/media/ann/STICK" << QByteArray("vfat") << true;
    QTest::newRow("udisks media") << "/run/media/ann/DVD" << QByteArray("udf") << true;
    QTest::newRow("hand mount") << "/mnt/films" << QByteArray("ext4") << true;
    // /srv is not one of the usual places for media, so here the network type alone is enough; the
    // same ext4 type is refused at /boot.
    QTest::newRow("network anywhere") << "/srv/nas" << QByteArray("nfs4") << true;
    QTest::newRow("sshfs") << "/home/ann/remote" << QByteArray("fuse.sshfs") << true;
    QTest::newRow("proc") << "/proc" << QByteArray("proc") << false;
    QTest::newRow("runtime tmpfs") << "/run/user/1000" << QByteArray("tmpfs") << false;
    // The reverse case: the place would do, as /mnt/films shows, but the type rules it out.
    QTest::newRow("tmpfs under /mnt") << "/mnt/scratch" << QByteArray("tmpfs") << false;
    QTest::newRow("snap image") << "/media/snap" << QByteArray("squashfs") << false;
    QTest::newRow("boot partition") << "/boot" << QByteArray("ext4") << false;
    // Starts with the letters /media without lying below that folder, so a bare prefix test would
    // wrongly accept it.
    QTest::newRow("prefix only") << "/mediafiles" << QByteArray("ext4") << false;
}

void ChooserRulesTest::pickableVolume()
{
    QFETCH(QString, root);
    QFETCH(QByteArray, type);
    QFETCH(bool, pickable);
    QCOMPARE(IsPickableVolume(root, type), pickable);
}

void ChooserRulesTest::listingHoldsEveryNameUnchanged()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    // Latin-1 and broken bytes as old archives and FAT media leave them, beside UTF-8.
    const QList<QByteArray> files{" spaced name.avi", "\xc3\xa9lan.AVI", ".hidden.avi",
                                  "README",           "b.mkv",           "A.mkv",
                                  "caf\xe9.avi",      "\xff\xfe.mkv"};
    // Created through POSIX calls because QFile takes a QString, and bytes that are not valid
    // UTF-8 may not survive that conversion.
    for (const QByteArray& name : files) {
        // If open fails it returns -1, close then fails on -1, and the check catches both.
        QVERIFY(::close(::open(JoinNativePath(folder, name).constData(), O_CREAT | O_WRONLY, 0600)) == 0);
    }
    QVERIFY(::mkdir(JoinNativePath(folder, "Filme \xc3\xa9").constData(), 0700) == 0);
    QVERIFY(::mkdir(JoinNativePath(folder, "Filme \xe9").constData(), 0700) == 0);
    QVERIFY(::mkdir(JoinNativePath(folder, ".config").constData(), 0700) == 0);
    // Link targets are resolved relative to the folder holding the link, so these work whatever
    // the current directory is.
    QVERIFY(::symlink("b.mkv", JoinNativePath(folder, "link.mkv").constData()) == 0);
    QVERIFY(::symlink("Filme \xe9", JoinNativePath(folder, "link dir").constData()) == 0);
    // A link with no target is neither file nor folder and is expected in neither listing.
    QVERIFY(::symlink("nowhere", JoinNativePath(folder, "broken").constData()) == 0);

    // Sorted by what is shown: "\xff\xfe" shows as two Latin-1 letters after the rest.
    QCOMPARE(FolderFiles(folder),
             (QList<QByteArray>{" spaced name.avi", ".hidden.avi", "A.mkv", "b.mkv", "caf\xe9.avi",
                                "link.mkv", "README", "\xc3\xa9lan.AVI", "\xff\xfe.mkv"}));
    // Links are followed, so link dir counts as a folder, just as link.mkv counts as a file above.
    // The two Filme folders are shown with the same text, yet both must be listed; their expected
    // order agrees with their bytes, 0xC3 before 0xE9.
    QCOMPARE(Subfolders(folder), (QList<QByteArray>{".config", "Filme \xc3\xa9", "Filme \xe9", "link dir"}));
    QCOMPARE(DisplayName("caf\xe9.avi"), QStringLiteral("caf\u00e9.avi"));
    // Valid UTF-8 has to be recognised before falling back to Latin-1, or these two bytes would
    // show as two characters instead of one é.
    QCOMPARE(DisplayName("\xc3\xa9lan.AVI"), QStringLiteral("\u00e9lan.AVI"));
    // Opened by its bytes.
    QVERIFY(CanOpenFolder(JoinNativePath(folder, "Filme \xe9")));
}

void ChooserRulesTest::unreadableFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    // Neither level exists, so finding an openable folder from here means climbing twice.
    const QByteArray gone = JoinNativePath(folder, "gone/deeper");
    const QByteArray file = JoinNativePath(folder, "file");
    // The temporary QFile closes at the end of the statement and leaves an empty regular file
    // behind.
    QFile(QFile::decodeName(file)).open(QIODevice::WriteOnly);

    QVERIFY(CanOpenFolder(folder));
    QVERIFY(!CanOpenFolder(gone));
    QVERIFY(!CanOpenFolder(file));
    QVERIFY(!CanOpenFolder(QByteArray()));
    // A folder that cannot be opened lists as empty, so the list alone does not tell it from a
    // folder without files.
    QCOMPARE(FolderFiles(gone), QList<QByteArray>());
    QCOMPARE(NearestOpenableFolder(gone), folder);
    // The climb must also pass over a parent that exists but is a regular file.
    QCOMPARE(NearestOpenableFolder(JoinNativePath(file, "x")), folder);
    QCOMPARE(NearestOpenableFolder("/"), QByteArray("/"));
    // The path is tidied as text first: gone and the .. after it cancel out. Handed to the system
    // as it stands, it would fail at the missing gone.
    QCOMPARE(NearestOpenableFolder(folder + "/./gone/../"), folder);
    // Doubled slashes collapse, the single dot is dropped, b is cancelled by .. and the final
    // slash goes, leaving /a/c.
    QCOMPARE(CleanFolderPath("//a/./b/../c/"), QByteArray("/a/c"));
    QCOMPARE(CleanFolderPath("/.."), QByteArray("/"));
    QCOMPARE(CleanFolderPath("relative/path"), QByteArray());
}

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ChooserRulesTest)
#include "test_chooser_rules.moc"
