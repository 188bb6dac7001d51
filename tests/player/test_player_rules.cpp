// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The player window's rules that need no window: the colour cycle, the fit, the
// limits that keep the window on the screen, and the files of a drop.

#include "base/droppedfiles.h"
#include "controls/picturefit.h"
#include "player/colourcycle.h"
#include "player/windowfit.h"
#include "player/windowplace.h"

#include <QMargins>
#include <QMimeData>
#include <QTest>
#include <QUrl>

// Qt Test runs each private slot here as a test. Where a slot has a twin ending in _data, the twin
// runs first and fills a table, and the test then runs once per row, fetching its columns by name
// and type, so a column and its QFETCH must be changed together. The expected values are literals
// worked out by hand, and the code under test is called as plain functions without a window. The
// drop tests feed those functions through two small QMimeData subclasses. No state passes from one
// test to the next.
class PlayerRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void droppedFiles_data();
    void droppedFiles();
    void droppedUrlsWithoutTheirList();
    void titleOfFile_data();
    void titleOfFile();
    void colourCycle_data();
    void colourCycle();
    void designColourIsNotInTheCycle();
    void fit_data();
    void fit();
    void pictureFit_data();
    void pictureFit();
    void limitsKeepTheWholeWindowOnTheScreen_data();
    void limitsKeepTheWholeWindowOnTheScreen();
    void placeClearOfTheBook_data();
    void placeClearOfTheBook();
};

void PlayerRulesTest::colourCycle_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QColor>("colour");
    // The cycle is eight colours long and counts from click 1. Click 9 therefore gives the colour
    // of click 1 again, and click 8005 leaves 5 over after a thousand rounds, which is black.
    QTest::newRow("first click: light grey") << 1 << QColor(192, 192, 192);
    QTest::newRow("second: dark red") << 2 << QColor(128, 0, 0);
    QTest::newRow("third: olive") << 3 << QColor(128, 128, 0);
    QTest::newRow("fourth: blue") << 4 << QColor(0, 0, 255);
    QTest::newRow("fifth: black") << 5 << QColor(0, 0, 0);
    QTest::newRow("sixth: yellow") << 6 << QColor(255, 255, 0);
    QTest::newRow("seventh: white") << 7 << QColor(255, 255, 255);
    QTest::newRow("eighth: teal") << 8 << QColor(0, 128, 128);
    QTest::newRow("ninth: round again") << 9 << QColor(192, 192, 192);
    QTest::newRow("many clicks") << 8 * 1000 + 5 << QColor(0, 0, 0);
}

void PlayerRulesTest::colourCycle()
{
    QFETCH(int, clicks);
    QFETCH(QColor, colour);
    QCOMPARE(PanelColour(clicks), colour);
}

void PlayerRulesTest::designColourIsNotInTheCycle()
{
    // Sixteen clicks are two whole rounds, so the step from the eighth colour back to the first is
    // covered too.
    for (int clicks = 1; clicks <= 16; ++clicks) {
        QVERIFY(PanelColour(clicks) != QColor(128, 128, 128));
    }
}

void PlayerRulesTest::fit_data()
{
    QTest::addColumn<QSize>("video");
    // A twip is a fifteenth of a pixel here: 3255 x 345 twips are 217 x 23 pixels, and 3755 x 1475
    // come to 250.33 x 98.33, of which the fraction is dropped. In each row the window is 33
    // pixels wider and 75 higher than the video.
    QTest::addColumn<QSize>("window");
    // Designed video window 3255 x 345 twips, button 330: 3755 x 1475 twips.
    QTest::newRow("no file") << QSize(217, 23) << QSize(250, 98);
    // A 320 x 240 clip under a 23 pixel play bar: 5300 x 5075 twips.
    QTest::newRow("320x240 clip") << QSize(320, 263) << QSize(353, 338);
    // The video height includes the 23 pixel play bar: 144 + 23 = 167 here, and 720 + 23 = 743 in
    // the next row.
    QTest::newRow("176x144 clip") << QSize(176, 167) << QSize(209, 242);
    QTest::newRow("720p clip") << QSize(1280, 743) << QSize(1313, 818);
}

void PlayerRulesTest::fit()
{
    QFETCH(QSize, video);
    QFETCH(QSize, window);
    // 22 is the button's size in pixels, the 330 twips of the designed window.
    QCOMPARE(FittedWindowSize(video, 22), window);
}

void PlayerRulesTest::pictureFit_data()
{
    QTest::addColumn<QSize>("display");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QSize>("bounds");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("within bounds") << QSize(320, 240) << 100 << QSize(800, 600) << QSize(320, 240);
    // A default QSize is invalid (-1 x -1), and as bounds it means no limit. As the display size,
    // in the "no picture" row, it comes back invalid.
    QTest::newRow("no bounds") << QSize(3840, 2160) << 100 << QSize() << QSize(3840, 2160);
    QTest::newRow("wider than the bounds")
        << QSize(3840, 2160) << 100 << QSize(1200, 900) << QSize(1200, 675);
    // The tighter side sets the scale and the other follows: 480 * 500 / 854 = 281.03, so 281.
    QTest::newRow("taller than the bounds") << QSize(480, 854) << 100 << QSize(800, 500) << QSize(281, 500);
    QTest::newRow("zoom within bounds") << QSize(176, 144) << 200 << QSize(800, 600) << QSize(352, 288);
    // Zoom comes first and the bounds after it: 320 x 240 at 200 is 640 x 480, which shrinks to
    // 500 x 375 with its shape kept.
    QTest::newRow("zoom capped") << QSize(320, 240) << 200 << QSize(500, 500) << QSize(500, 375);
    QTest::newRow("half size") << QSize(176, 144) << 50 << QSize(800, 600) << QSize(88, 72);
    QTest::newRow("no picture") << QSize() << 100 << QSize(800, 600) << QSize();
    // Scaled by 100 / 10000, a height of 2 would be 0.02 and vanish, so a side is held at one
    // pixel or more.
    QTest::newRow("a sliver stays a pixel") << QSize(10000, 2) << 100 << QSize(100, 100) << QSize(100, 1);
}

void PlayerRulesTest::pictureFit()
{
    QFETCH(QSize, display);
    QFETCH(int, zoom);
    QFETCH(QSize, bounds);
    QFETCH(QSize, shown);
    QCOMPARE(FitPicture(display, zoom, bounds), shown);
}

void PlayerRulesTest::limitsKeepTheWholeWindowOnTheScreen_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::newRow("1280 x 1024, no frame") << QSize(1280, 1024) << QMargins();
    // QMargins takes left, top, right, bottom: this frame adds 2 pixels to the width and 24 to the
    // height.
    QTest::newRow("1280 x 1024, frame") << QSize(1280, 1024) << QMargins(1, 20, 1, 4);
    QTest::newRow("800 x 600 below a panel") << QSize(800, 570) << QMargins(4, 24, 4, 4);
    QTest::newRow("odd sizes") << QSize(1023, 767) << QMargins(3, 17, 3, 3);
}

void PlayerRulesTest::limitsKeepTheWholeWindowOnTheScreen()
{
    QFETCH(QSize, available);
    QFETCH(QMargins, frame);
    // The limit is checked by a round trip: the largest video window is turned back into a whole
    // window, and the frame is added, before it is held against the screen.
    const QSize video = LargestVideoWindow(available, frame, 22);
    const QSize window = FittedWindowSize(video, 22).grownBy(frame);
    QVERIFY(window.width() <= available.width() && window.height() <= available.height());
    // And no more than rounding short of it.
    QVERIFY(window.width() >= available.width() - 2 && window.height() >= available.height() - 2);
    // The tool row ends at 3360 twips (224 px): the narrowest video window leaves the
    // row's 120 twips margin on the right too.
    QCOMPARE(FittedWindowSize({NarrowestVideoWindow(224), 23}, 22).width(), 232);
}

namespace {

// A drop's URI list as its source gave it: a QMimeData of our own would hand its lines
// through QUrl, which makes them over.
class RawUriList : public QMimeData
{
public:
    explicit RawUriList(QByteArray list)
        : list_(std::move(list))
    {
    }
    bool hasFormat(const QString& type) const override { return type == QLatin1String("text/uri-list"); }
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }

protected:
    // QMimeData::data() gets its bytes from here, so the list arrives unparsed, with its escapes
    // and line ends intact.
    QVariant retrieveData(const QString& type, QMetaType /*preferred*/) const override
    {
        return hasFormat(type) ? QVariant(list_) : QVariant();
    }

private:
    QByteArray list_;
};

// Drop data that offers URLs but no URI list of its own, as some sources' do.
class UrlsOnly : public QMimeData
{
public:
    explicit UrlsOnly(QList<QUrl> urls)
        : urls_(std::move(urls))
    {
    }
    // QMimeData::hasUrls() asks hasFormat(), so it says no for this object although urls() still
    // returns the list. Code that reaches these URLs must not depend on the format being
    // announced.
    bool hasFormat(const QString& /*type*/) const override { return false; }

protected:
    QVariant retrieveData(const QString& type, QMetaType /*preferred*/) const override
    {
        QVariantList list;
        if (type == QLatin1String("text/uri-list")) {
            for (const QUrl& url : urls_) {
                // urls() picks the QUrl values out of a QVariantList, so the URLs go in as they
                // are, not as text.
                list.append(url);
            }
        }
        return list;
    }

private:
    QList<QUrl> urls_;
};

} // namespace

void PlayerRulesTest::droppedFiles_data()
{
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<QList<QByteArray>>("files");
    using Files = QList<QByteArray>;
    QTest::newRow("one") << QByteArray("file:///films/a.mkv\r\n") << Files{"/films/a.mkv"};
    QTest::newRow("in order, LF ends")
        << QByteArray("file:///b.mkv\nfile:///a.mkv") << Files{"/b.mkv", "/a.mkv"};
    // Escapes are undone once: %25 becomes a percent sign and the 41 after it stays, giving %41
    // and not the letter A. The byte E9 alone is not valid UTF-8, so the path has to stay bytes
    // and not pass through QString.
    QTest::newRow("escaped bytes as they are")
        << QByteArray("file:///caf%E9%20%2541.mkv\r\n") << Files{"/caf\xe9 %41.mkv"};
    // The scheme is matched in either case, with one slash or three, and localhost counts as no
    // host.
    QTest::newRow("this machine") << QByteArray("file://localhost/a.mkv\r\nFILE:/b.mkv\r\n")
                                  << Files{"/a.mkv", "/b.mkv"};
    QTest::newRow("comments, blanks, other places")
        << QByteArray("# from a file manager\r\n\r\nhttps://example.org/a.mkv\r\nfile://elsewhere/c.mkv\r\n"
                      "file:relative.mkv\r\nfile:///d.mkv\r\n")
        << Files{"/d.mkv"};
    QTest::newRow("nothing") << QByteArray() << Files{};
    QTest::newRow("UTF-8 and spaces, escaped or not")
        << QByteArray("file:///caf%C3%A9/Night Train.mkv\r\n  file:///a%20b.mkv  \r\n")
        << Files{"/caf\xc3\xa9/Night Train.mkv", "/a b.mkv"};
    // The path must be unescaped before it is tested for a leading slash, or the second line would
    // be dropped as relative.
    QTest::newRow("escaped slashes are slashes")
        << QByteArray("file:///films%2Fa.mkv\r\nfile:%2Ffilms%2Fb.mkv\r\n")
        << Files{"/films/a.mkv", "/films/b.mkv"};
    // A name with a control byte is refused whole, never cut short at it; the rest of
    // the list stands.
    QTest::newRow("NUL") << QByteArray("file:///tmp/x%00y\r\nfile:///tmp/x\r\n") << Files{"/tmp/x"};
    QTest::newRow("NUL at the end") << QByteArray("file:///tmp/x%00\r\n") << Files{};
    QTest::newRow("line feed") << QByteArray("file:///a%0A.mkv\r\nfile:///a%0d.mkv\r\n") << Files{};
    QTest::newRow("DEL and escape") << QByteArray("file:///a%7F.mkv\r\nfile:///a%1b.mkv\r\n") << Files{};
    // The tab ending the second line spoils it, whereas spaces around a line are trimmed: trimming
    // all white space would let c.mkv through.
    QTest::newRow("raw control bytes")
        << QByteArray("file:///a\tb.mkv\r\nfile:///c.mkv\t\r\nfile:///d\x01.mkv\r\n") << Files{};
}

void PlayerRulesTest::droppedFiles()
{
    QFETCH(QByteArray, uriList);
    QFETCH(QList<QByteArray>, files);
    const RawUriList data(uriList);
    QCOMPARE(DroppedFiles(&data), files);
}

void PlayerRulesTest::droppedUrlsWithoutTheirList()
{
    QMimeData text;
    text.setText(QStringLiteral("/not/a/url.mkv"));
    // Plain text that looks like a path is not taken for a file.
    QVERIFY(DroppedFiles(&text).isEmpty());
    QVERIFY(DroppedFiles(nullptr).isEmpty());
    // URLs are read by the same rule as the list's lines.
    const UrlsOnly urls({QUrl::fromLocalFile(QStringLiteral("/films/caf\u00e9.mkv")),
                         QUrl::fromLocalFile(QStringLiteral("/films/a\nb.mkv")),
                         QUrl::fromLocalFile(QStringLiteral("/films/a") + QChar(0) + QStringLiteral("b.mkv")),
                         QUrl(QStringLiteral("file://elsewhere/c.mkv")), QUrl(QStringLiteral("file:d.mkv")),
                         QUrl::fromLocalFile(QStringLiteral("/films/50% off?.mkv"))});
    // Two of the six remain: the others hold a line feed or a NUL, name another host, or are
    // relative. In the last name the percent sign and the question mark belong to the name and are
    // neither an escape nor the start of a query.
    QCOMPARE(DroppedFiles(&urls), (QList<QByteArray>{"/films/caf\xc3\xa9.mkv", "/films/50% off?.mkv"}));
}

void PlayerRulesTest::titleOfFile_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("title");
    QTest::newRow("extension") << QByteArray("/films/My Movie.mkv") << QByteArray("My Movie");
    QTest::newRow("last extension only") << QByteArray("/films/part.1.avi") << QByteArray("part.1");
    QTest::newRow("none") << QByteArray("/films/README") << QByteArray("README");
    // A dot that opens the name starts no extension, otherwise the title would be empty.
    QTest::newRow("dot name") << QByteArray("/films/.clip") << QByteArray(".clip");
    QTest::newRow("bytes kept") << QByteArray("/caf\xe9.mkv") << QByteArray("caf\xe9");
    // The folder is taken off before the last dot is sought; otherwise the title would be cut
    // inside a.b.
    QTest::newRow("a dot in the folder") << QByteArray("/a.b/clip") << QByteArray("clip");
}

void PlayerRulesTest::titleOfFile()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, title);
    QCOMPARE(TitleOfFile(path), title);
}

void PlayerRulesTest::placeClearOfTheBook_data()
{
    QTest::addColumn<QRect>("book");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("place");
    // A 1280 x 1024 screen with a panel of 24 at the bottom: 1000 high. No place is the
    // usual centring.
    const QRect acrossTheTop(0, 0, 1280, 180);
    // Stands for an empty optional in the table. A real place lies within the screen, so it cannot
    // be negative.
    const QPoint centred(-1, -1);
    QTest::newRow("no book") << QRect() << QSize(800, 760) << centred;
    QTest::newRow("clear of the book") << acrossTheTop << QSize(400, 400) << centred;
    // Centred, the top is at 500 - 320 = 180, the first row below the book, whose rows are 0 to
    // 179. Touching is not overlapping.
    QTest::newRow("just clear") << acrossTheTop << QSize(400, 640) << centred;
    // Centred, its top would lie at 500 - 380 = 120: the room below the book is 820.
    QTest::newRow("under the book, room below") << acrossTheTop << QSize(800, 760) << QPoint(240, 210);
    QTest::newRow("the room below exactly") << acrossTheTop << QSize(800, 820) << QPoint(240, 180);
    QTest::newRow("no room below") << acrossTheTop << QSize(800, 821) << centred;
    QTest::newRow("wider than the screen") << acrossTheTop << QSize(1300, 700) << centred;
    // A book the viewer moved down: room above it.
    QTest::newRow("room above") << QRect(0, 800, 1280, 180) << QSize(800, 700) << QPoint(240, 50);
    QTest::newRow("a book on another screen") << QRect(1280, 0, 1280, 180) << QSize(800, 760) << centred;
}

void PlayerRulesTest::placeClearOfTheBook()
{
    QFETCH(QRect, book);
    QFETCH(QSize, frame);
    QFETCH(QPoint, place);
    const QRect available(0, 0, 1280, 1000);
    const std::optional<QPoint> clear = PlaceClearOfBook(available, frame, book);
    QCOMPARE(clear.value_or(QPoint(-1, -1)), place);
    // These hold for whichever place is returned, so a new row with a wrong expected point cannot
    // pass by matching a wrong result.
    if (clear) {
        QVERIFY(available.contains(QRect(*clear, frame)));
        QVERIFY(!book.intersects(QRect(*clear, frame)));
    }
}

// The guiless main creates a QCoreApplication, so the test runs without a display. The class is
// declared in a .cpp file, so its moc output has to be included below it.
QTEST_GUILESS_MAIN(PlayerRulesTest)
#include "test_player_rules.moc"
