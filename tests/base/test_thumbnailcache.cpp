// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The desktop's thumbnail cache: the URI and name every program computes for a file, the
// cache folder, the keys that tie a thumbnail to the file as it is now, and the writing
// of one, private to the user and never half there.

#include "base/thumbnailcache.h"
#include "base/version.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Checks the thumbnail functions from outside: table rows cover the pure string work, and a
// temporary folder covers the writing. A method ending in _data fills the rows, and the test of
// the same name then runs once per row and fetches its columns by name. The two save tests each
// make their own temporary folder, so they can run alone or in another order. ModeOf reads back
// the permission bits that the first of them compares.
mode_t ModeOf(const QByteArray& path)
{
    struct stat status = {};
    // A failed stat gives 0, which none of the expected modes equals, so a missing file fails its
    // comparison.
    return ::stat(path.constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

} // namespace

class ThumbnailCacheTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void uriAndName_data();
    void uriAndName();
    void folder_data();
    void folder();
    void places();
    void describes_data();
    void describes();
    void saveIsPrivateAndWhole();
    void saveFailsWithTheReason();
};

void ThumbnailCacheTest::uriAndName_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("uri");
    QTest::addColumn<QByteArray>("name");
    // The cache's own example, as file managers name it.
    QTest::newRow("plain") << QByteArray("/home/jens/photos/me.png")
                           << QByteArray("file:///home/jens/photos/me.png")
                           << QByteArray("c6ee772d9e49320e97ec29a7eb5b1697.png");
    // É and é take two bytes each in UTF-8, C3 89 and C3 A9, and each byte gets its own escape;
    // the blank becomes %20, not a plus sign.
    QTest::newRow("space and UTF-8") << QByteArray("/films/Été 1.mkv")
                                     << QByteArray("file:///films/%C3%89t%C3%A9%201.mkv") << QByteArray();
    // The path is bytes, not text: a lone E9 is not valid UTF-8, yet it must come out as %E9 and
    // not as %C3%A9.
    QTest::newRow("Latin-1 byte") << QByteArray("/films/caf\xe9.mkv")
                                  << QByteArray("file:///films/caf%E9.mkv") << QByteArray();
    // Kept as GLib keeps them in a path.
    QTest::newRow("sub-delimiters kept") << QByteArray("/a/!$&'()*+,=:@-._~.mkv")
                                         << QByteArray("file:///a/!$&'()*+,=:@-._~.mkv") << QByteArray();
    // Escaped as GLib escapes them, ';' among them.
    QTest::newRow("escaped") << QByteArray("/a/#%;?[]^`{|}\"<>\\.mkv")
                             << QByteArray("file:///a/%23%25%3B%3F%5B%5D%5E%60%7B%7C%7D%22%3C%3E%5C.mkv")
                             << QByteArray();
    QTest::newRow("control byte") << QByteArray("/a/b\tc") << QByteArray("file:///a/b%09c") << QByteArray();
}

void ThumbnailCacheTest::uriAndName()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, uri);
    QFETCH(QByteArray, name);
    QCOMPARE(ThumbnailUri(path), uri);
    // Only the plain row has a known name; the others check the URI alone.
    if (!name.isEmpty()) {
        QCOMPARE(ThumbnailFileName(uri), name);
    }
}

void ThumbnailCacheTest::folder_data()
{
    QTest::addColumn<QByteArray>("cacheHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("folder");
    // The slash at the end of the cache home must not be doubled in the result.
    QTest::newRow("cache home") << QByteArray("/var/cache/ann/") << QByteArray("/home/ann")
                                << QByteArray("/var/cache/ann/thumbnails");
    QTest::newRow("none: home") << QByteArray() << QByteArray("/home/ann")
                                << QByteArray("/home/ann/.cache/thumbnails");
    // A cache home that is not absolute counts as unset, so the home folder decides.
    QTest::newRow("relative ignored")
        << QByteArray("cache") << QByteArray("/home/ann/") << QByteArray("/home/ann/.cache/thumbnails");
    // With neither folder absolute the answer is empty, rather than a path relative to the working
    // folder.
    QTest::newRow("nowhere") << QByteArray("cache") << QByteArray("ann") << QByteArray();
}

void ThumbnailCacheTest::folder()
{
    QFETCH(QByteArray, cacheHome);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, folder);
    QCOMPARE(ThumbnailsFolderOf(cacheHome, home), folder);
}

void ThumbnailCacheTest::places()
{
    const QByteArray uri = "file:///home/jens/photos/me.png";
    QCOMPARE(NormalThumbnailPath("/c/thumbnails", uri),
             QByteArray("/c/thumbnails/normal/c6ee772d9e49320e97ec29a7eb5b1697.png"));
    // The version is part of the folder, so a failure noted under one version is not found by
    // another.
    QCOMPARE(
        FailedThumbnailPath("/c/thumbnails", uri),
        QByteArray("/c/thumbnails/fail/flickbin-" FLICKBIN_VERSION "/c6ee772d9e49320e97ec29a7eb5b1697.png"));
}

void ThumbnailCacheTest::describes_data()
{
    QTest::addColumn<QString>("uriKey");
    QTest::addColumn<QString>("mtimeKey");
    QTest::addColumn<bool>("describes");
    const QString uri = QStringLiteral("file:///films/a%20b.mkv");
    QTest::newRow("same") << uri << QStringLiteral("1700000000") << true;
    QTest::newRow("stale mtime") << uri << QStringLiteral("1699999999") << false;
    QTest::newRow("no mtime") << uri << QString() << false;
    // Read as a floating-point number, 17e8 would be exactly 1700000000; the key has to be plain
    // digits to count.
    QTest::newRow("not a number") << uri << QStringLiteral("17e8") << false;
    // Decoded, this is the same file. The URIs are compared as written, so the unescaped blank
    // makes it another one.
    QTest::newRow("another file") << QStringLiteral("file:///films/a b.mkv") << QStringLiteral("1700000000")
                                  << false;
    QTest::newRow("no uri") << QString() << QStringLiteral("1700000000") << false;
}

void ThumbnailCacheTest::describes()
{
    QFETCH(QString, uriKey);
    QFETCH(QString, mtimeKey);
    QFETCH(bool, describes);
    QCOMPARE(ThumbnailDescribes(uriKey, mtimeKey, "file:///films/a%20b.mkv", 1700000000), describes);
}

void ThumbnailCacheTest::saveIsPrivateAndWhole()
{
    QTemporaryDir dir;
    // Neither cache nor thumbnails exists yet, so the save has to create them, and their modes are
    // its doing.
    const QByteArray root = QFile::encodeName(dir.path()) + "/cache/thumbnails";
    const QByteArray path = root + "/normal/0123.png";
    QString error;
    QVERIFY2(SaveThumbnailFile(path, "first", &error), qPrintable(error));
    QCOMPARE(ModeOf(root), mode_t(0700));
    QCOMPARE(ModeOf(root + "/normal"), mode_t(0700));
    QCOMPARE(ModeOf(path), mode_t(0600));
    // Written again over a file another program left readable by all: private again.
    ::chmod(path.constData(), 0644);
    QVERIFY2(SaveThumbnailFile(path, "second", &error), qPrintable(error));
    QCOMPARE(ModeOf(path), mode_t(0600));
    QFile file(QFile::decodeName(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("second"));
    // Nothing but the thumbnail in its folder: the temporary took its name.
    QCOMPARE(QDir(QFile::decodeName(root + "/normal"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("0123.png")});
}

void ThumbnailCacheTest::saveFailsWithTheReason()
{
    QTemporaryDir dir;
    // A file where the folder should be.
    const QByteArray blocker = QFile::encodeName(dir.path()) + "/thumbnails";
    QFile file(QFile::decodeName(blocker));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QString error;
    // A regular file cannot have folders below it, whoever runs the test; taking write permission
    // away would not stop root.
    QVERIFY(!SaveThumbnailFile(blocker + "/normal/0123.png", "png", &error));
    QVERIFY(!error.isEmpty());
}

// Nothing here needs a window, so the test runs without a display.
QTEST_GUILESS_MAIN(ThumbnailCacheTest)
#include "test_thumbnailcache.moc"
