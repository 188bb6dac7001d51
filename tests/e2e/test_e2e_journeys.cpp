// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Journeys through the whole program on a private X server: the real executable,
// driven from outside by pointer and keys, checked by the files it leaves and by
// what is on the screen.

#include "base/version.h"
#include "controls/twips.h"
#include "player/windowfit.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace testing;

namespace {

const QString kPlayerTitle = QStringLiteral(" ");
const QString kBookTitle = QStringLiteral("Flickbin " FLICKBIN_VERSION " Movie Book");
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr int kButtonHeight = 22;
// The video window is never narrower than the tool row needs (its last button ends at 3360).
const int kNarrowest = NarrowestVideoWindow(Twips(3360));

} // namespace

class JourneysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void typicalUse();
    void staysCentredAndMinimisedIsLeftAlone();
    void followsAClipOfAnotherSize();
    void clipsAsPeopleHaveThemStayWholeOnTheScreen();
    void aFilmViewedComesForwardClearOfTheBook();
    void aFilmFoundInAFullBook();

private:
    // Starts the copy in the clips folder, so the chooser opens there.
    QString start();
    QRect clientOf(const QString& window) const { return x_->windowGeometry(window); }
    // The window with the frame the window manager draws around it.
    QRect frameOf(const QString& window) const;
    bool waitForClientSize(const QString& window, QSize size, int timeoutMs = 3000) const;
    void quit(const QString& player);

    // Members are destroyed in reverse order, so the display outlives the copy and the process
    // that draws on it.
    std::unique_ptr<XSession> x_;
    std::unique_ptr<InstalledCopy> copy_;
    // Null until start() is called, and again after cleanup().
    std::unique_ptr<QProcess> flickbin_;
};

void JourneysTest::initTestCase()
{
    x_ = std::make_unique<XSession>(kScreenWidth, kScreenHeight);
    if (!x_->isRunning()) {
        // A skip in initTestCase() skips all the journeys, so none of them has to check for a
        // missing server.
        QSKIP("Xvfb is not installed");
    }
}

void JourneysTest::init()
{
    copy_ = std::make_unique<InstalledCopy>();
}

// Runs after a failed journey too, since a failed check merely returns from the test function. The
// process goes first because its executable and its files lie in the copy's folder.
void JourneysTest::cleanup()
{
    if (flickbin_) {
        EndProcess(*flickbin_);
    }
    flickbin_.reset();
    copy_.reset();
}

// Gives the player's window id, or an empty string if the process did not start. Callers check for
// empty before they click.
QString JourneysTest::start()
{
    flickbin_ = std::make_unique<QProcess>();
    flickbin_->setProcessEnvironment(x_->environment());
    flickbin_->setWorkingDirectory(ClipPath(QString()));
    flickbin_->start(copy_->executable(), {});
    if (!flickbin_->waitForStarted()) {
        return {};
    }
    return x_->waitForWindow(kPlayerTitle);
}

// Polls the geometry every 100 ms and returns false once the time is up. It compares the size
// alone: the window may still be on its way to the middle when this returns true.
bool JourneysTest::waitForClientSize(const QString& window, QSize size, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (clientOf(window).size() == size) {
            return true;
        }
        // A plain sleep will do: the window belongs to another process, so there are no events to
        // serve here.
        QThread::msleep(100);
    }
    return false;
}

QRect JourneysTest::frameOf(const QString& window) const
{
    // The frame the window manager draws: left, right, top, bottom.
    const QString extents = x_->run(QStringLiteral("xprop"),
                                    {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")});
    const QStringList parts = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    const QRect client = clientOf(window);
    if (parts.size() != 4) {
        return client;
    }
    return client.adjusted(-parts.at(0).trimmed().toInt(), -parts.at(2).trimmed().toInt(),
                           parts.at(1).trimmed().toInt(), parts.at(3).trimmed().toInt());
}

// Ends the program by its exit button and checks for a normal exit code. A failed check in here
// returns from quit() alone: the journey is marked failed but goes on with its next line.
void JourneysTest::quit(const QString& player)
{
    // A window fitted to a new clip is centred at the fit timer's next tick: the click
    // waits until the window rests, or it may land where the button was.
    QRect resting = clientOf(player);
    for (int tries = 0; tries < 10; ++tries) {
        // Two equal readings 600 ms apart count as resting. After ten tries, about six seconds,
        // the click is made anyway.
        QTest::qWait(600);
        const QRect now = clientOf(player);
        if (now == resting) {
            break;
        }
        resting = now;
    }
    // Tool buttons are given in twips as left, top, width and height. In the player's row, 120 is
    // the open button, 600 the movie book and 1080 the exit.
    x_->click(player, CentreOf({1080, 120, 360, 330}));
    QVERIFY(flickbin_->waitForFinished(10000));
    QCOMPARE(flickbin_->exitCode(), 0);
}

void JourneysTest::typicalUse()
{
    const QString player = start();
    QVERIFY2(!player.isEmpty(), "no player window");

    x_->click(player, CentreOf({600, 120, 360, 330}));
    const QString book = x_->waitForWindow(kBookTitle);
    QVERIFY2(!book.isEmpty(), "the movie book did not open");
    // As wide as the screen, frame included, at its top-left corner.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(clientOf(book).width() - kScreenWidth) <= 12, 3000);
    QVERIFY(clientOf(book).left() <= 12);

    x_->click(book, QPoint(Twips(240) + 40, Twips(330) + Twips(1320) + 10));
    x_->type(QStringLiteral("Test pattern"));
    // Return in the title box opens the chooser, which supplies the clip for the title just typed.
    x_->key(QStringLiteral("Return"));
    QVERIFY2(PickInChooser(*x_, QStringLiteral("clip-320x240.mp4"), QStringLiteral("chooser.png")),
             "could not pick the clip");

    // Select the new entry, then view it.
    x_->click(book, QPoint(Twips(240) + 40, Twips(330) + Twips(120) + 8));
    x_->click(book, CentreOf({600, 0, 360, 330}));
    // The 320 goes in as it is, whereas the 176 of the small clip is replaced by kNarrowest in the
    // other journeys.
    const QSize fitted = FittedWindowSize(QSize(320, 240 + Twips(345)), kButtonHeight);
    QVERIFY2(
        waitForClientSize(player, fitted),
        qPrintable(
            QStringLiteral("player is %1x%2").arg(clientOf(player).width()).arg(clientOf(player).height())));
    // The right size does not yet mean the right place, as centring follows at a later tick.
    QTest::qWait(600);
    const QRect client = clientOf(player);
    // Centred, give or take the window frame.
    QVERIFY(qAbs(client.center().x() - kScreenWidth / 2) <= 12);
    // More leeway than across, because the frame is uneven here: a title bar of 24 above and a
    // border of 4 below would put the client's middle (24 - 4) / 2 = 10 lower.
    QVERIFY(qAbs(client.center().y() - kScreenHeight / 2) <= 20);

    const QString before = QDir(ArtifactsFolder()).filePath(QStringLiteral("journey-1-opened.png"));
    const QString after = QDir(ArtifactsFolder()).filePath(QStringLiteral("journey-2-playing.png"));
    const QString bookShot = QDir(ArtifactsFolder()).filePath(QStringLiteral("movie-book.png"));
    QVERIFY(x_->screenshot(bookShot, book));
    QVERIFY(x_->screenshot(before, player));
    // The play button lies below the picture, so its place depends on the clip's height, 240
    // pixels. The last 11 is half of kButtonHeight.
    x_->click(player, QPoint(Twips(120) + 11, Twips(600) + 240 + 11));
    QTest::qWait(1500);
    QVERIFY(x_->screenshot(after, player));
    // Only the picture is compared, so a button or slider that changes its look cannot pass for a
    // playing clip.
    const QRect picture(Twips(120), Twips(600), 320, 240);
    QVERIFY2(QImage(before).copy(picture) != QImage(after).copy(picture), "the picture did not change");

    quit(player);
    const QByteArray list = [this] {
        QFile file(copy_->filePath(QStringLiteral("movies.txt")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // An entry is the title, the clip's full path and a blank line, each ended by CR LF.
    QCOMPARE(list, "Test pattern\r\n" + QFile::encodeName(ClipPath(QStringLiteral("clip-320x240.mp4"))) +
                       "\r\n\r\n");
    QFile settings(copy_->filePath(QStringLiteral("flickbin.fil")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll().count("\r\n"), 32);
}

void JourneysTest::staysCentredAndMinimisedIsLeftAlone()
{
    {
        // The inner block closes the file, which puts the entry on disk before the program starts
        // and reads it.
        QFile list(copy_->filePath(QStringLiteral("movies.txt")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("Small\r\n" + QFile::encodeName(ClipPath(QStringLiteral("clip-176x144.mkv"))) +
                   "\r\n\r\n");
    }
    const QString player = start();
    QVERIFY(!player.isEmpty());
    // Lets the first centring happen, or the position noted next would not be the resting one.
    QTest::qWait(700);
    const QRect centred = clientOf(player);

    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowmove"), player, QStringLiteral("10"), QStringLiteral("10")});
    // The move must be seen first: otherwise the next check could pass at once on the old
    // position.
    QTRY_VERIFY_WITH_TIMEOUT(clientOf(player).topLeft() != centred.topLeft(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(clientOf(player).topLeft(), centred.topLeft(), 1000);

    x_->click(player, CentreOf({600, 120, 360, 330}));
    const QString book = x_->waitForWindow(kBookTitle);
    QVERIFY(!book.isEmpty());
    x_->click(book, QPoint(Twips(240) + 40, Twips(330) + Twips(120) + 8));

    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QStringLiteral("--sync"), player});
    QTRY_VERIFY_WITH_TIMEOUT(x_->isIconic(player), 2000);
    // Long enough for several ticks of the fit timer, none of which may bring the window back.
    QTest::qWait(1200);
    QVERIFY(x_->isIconic(player));

    // The hand-over brings it back, fitted to the clip.
    x_->click(book, CentreOf({600, 0, 360, 330}));
    QTRY_VERIFY_WITH_TIMEOUT(!x_->isIconic(player), 3000);
    QVERIFY(waitForClientSize(player, FittedWindowSize(QSize(kNarrowest, 144 + Twips(345)), kButtonHeight)));
    quit(player);
}

void JourneysTest::followsAClipOfAnotherSize()
{
    const QString player = start();
    QVERIFY(!player.isEmpty());
    // The larger clip comes first, so the window has to shrink for the second one and not only
    // grow.
    for (const auto& [name, frame] : {std::pair{QStringLiteral("clip-320x240.mp4"), QSize(320, 240)},
                                      std::pair{QStringLiteral("clip-176x144.mkv"), QSize(176, 144)}}) {
        x_->click(player, CentreOf({120, 120, 360, 330}));
        QVERIFY2(PickInChooser(*x_, name), qPrintable(name));
        const QSize fitted =
            FittedWindowSize({qMax(frame.width(), kNarrowest), frame.height() + Twips(345)}, kButtonHeight);
        QVERIFY2(waitForClientSize(player, fitted), qPrintable(name));
    }
    quit(player);
}

// From the movie book, on a real X server with a window manager: a clip larger than
// the screen, a phone clip with a rotation and a tiny clip. The program survives each,
// its whole window, frame included, stays on the screen with its tool row, and the
// exit button is still there to click.
void JourneysTest::clipsAsPeopleHaveThemStayWholeOnTheScreen()
{
    QTemporaryDir clips;
    QString error;
    const QString uhd = clips.filePath(QStringLiteral("uhd.mp4"));
    const QString phonePlain = clips.filePath(QStringLiteral("phone-plain.mp4"));
    const QString phone = clips.filePath(QStringLiteral("phone.mp4"));
    const QString tiny = clips.filePath(QStringLiteral("tiny.mp4"));
    const QStringList x264{QStringLiteral("-c:v"),    QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                           QStringLiteral("yuv420p"), QStringLiteral("-preset"), QStringLiteral("ultrafast")};
    const QString lavfi = QStringLiteral("lavfi");
    QVERIFY2(RunFfmpeg(QStringList{"-f", lavfi, "-i", "testsrc=s=3840x2160:r=5", "-t", "1"} + x264 +
                           QStringList{uhd},
                       &error),
             qPrintable(error));
    QVERIFY2(RunFfmpeg(QStringList{"-f", lavfi, "-i", "testsrc=s=1280x720:r=10", "-t", "1"} + x264 +
                           QStringList{phonePlain},
                       &error),
             qPrintable(error));
    QVERIFY2(RunFfmpeg({"-i", phonePlain, "-c", "copy", "-metadata:s:v:0", "rotate=90", phone}, &error),
             qPrintable(error));
    QVERIFY2(RunFfmpeg(QStringList{"-f", lavfi, "-i", "testsrc=s=160x120:r=10", "-t", "1"} + x264 +
                           QStringList{tiny},
                       &error),
             qPrintable(error));
    {
        QFile list(copy_->filePath(QStringLiteral("movies.txt")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        for (const QString& clip : {uhd, phone, tiny}) {
            list.write("Clip\r\n" + QFile::encodeName(clip) + "\r\n\r\n");
        }
    }
    const QString player = start();
    QVERIFY(!player.isEmpty());
    x_->click(player, CentreOf({600, 120, 360, 330}));
    const QString book = x_->waitForWindow(kBookTitle);
    QVERIFY(!book.isEmpty());
    x_->click(book, QPoint(Twips(240) + 40, Twips(330) + Twips(120) + 8));

    const QRect screen(0, 0, kScreenWidth, kScreenHeight);
    const QStringList names{QStringLiteral("3840 x 2160"), QStringLiteral("phone, turned"),
                            QStringLiteral("160 x 120")};
    for (int row = 0; row < names.size(); ++row) {
        if (row > 0) {
            x_->run(QStringLiteral("xdotool"),
                    {QStringLiteral("windowactivate"), QStringLiteral("--sync"), book});
            x_->click(book, QPoint(Twips(240) + 40, Twips(330) + Twips(120) + 8));
            for (int down = 0; down < row; ++down) {
                x_->key(QStringLiteral("Down"));
            }
        }
        x_->click(book, CentreOf({600, 0, 360, 330}));
        // Let the clip load and the window fit itself for a few ticks.
        QTest::qWait(2500);
        QVERIFY2(flickbin_->state() == QProcess::Running, qPrintable(names.at(row)));
        const QRect frame = frameOf(player);
        QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1: the window lies at %2,%3 %4 x %5")
                                                        .arg(names.at(row))
                                                        .arg(frame.x())
                                                        .arg(frame.y())
                                                        .arg(frame.width())
                                                        .arg(frame.height())));
        QVERIFY2(clientOf(player).width() >= Twips(3480), qPrintable(names.at(row)));
        if (row == 0) {
            // Much larger than the screen: scaled down to fill its width or its height.
            QVERIFY(frame.width() > kScreenWidth * 3 / 4 || frame.height() > kScreenHeight * 3 / 4);
        }
        if (row == 1) {
            // The phone clip stands upright: taller than wide.
            QVERIFY2(clientOf(player).height() > clientOf(player).width(), qPrintable(names.at(row)));
        }
    }
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), player});
    quit(player);
}

// A film viewed from the book is the window that the keys reach, above the book; a
// player that, centred, would lie under the book goes below it.
void JourneysTest::aFilmViewedComesForwardClearOfTheBook()
{
    QTemporaryDir clips;
    const QString big = clips.filePath(QStringLiteral("big.mp4"));
    QString error;
    QVERIFY2(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=800x640:r=10", "-t", "2", "-c:v", "libx264",
                        "-pix_fmt", "yuv420p", "-preset", "ultrafast", big},
                       &error),
             qPrintable(error));
    {
        QFile list(copy_->filePath(QStringLiteral("movies.txt")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("Big\r\n" + QFile::encodeName(big) + "\r\n\r\n");
    }
    const QString player = start();
    QVERIFY(!player.isEmpty());
    x_->click(player, CentreOf({600, 120, 360, 330}));
    const QString book = x_->waitForWindow(kBookTitle);
    QVERIFY(!book.isEmpty());
    x_->click(book, QPoint(Twips(240) + 40, Twips(330) + Twips(120) + 8));
    x_->click(book, CentreOf({600, 0, 360, 330}));
    QVERIFY(waitForClientSize(player, FittedWindowSize(QSize(800, 640 + Twips(345)), kButtonHeight), 10000));
    QTest::qWait(1200);

    QCOMPARE(x_->run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed(), player);
    // Last in the window manager's stacking order is on top.
    const QString stacking = x_->run(QStringLiteral("xprop"),
                                     {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    const auto hex = [](const QString& id) { return QStringLiteral("0x%1").arg(id.toULongLong(), 0, 16); };
    QVERIFY2(stacking.indexOf(hex(player)) > stacking.indexOf(hex(book)) && stacking.contains(hex(book)),
             qPrintable(stacking));
    const QRect bookFrame = frameOf(book);
    const QRect playerFrame = frameOf(player);
    QVERIFY2(!playerFrame.intersects(bookFrame) &&
                 QRect(0, 0, kScreenWidth, kScreenHeight).contains(playerFrame),
             qPrintable(QStringLiteral("the player lies at %1,%2 %3 x %4, the book's bottom at %5")
                            .arg(playerFrame.x())
                            .arg(playerFrame.y())
                            .arg(playerFrame.width())
                            .arg(playerFrame.height())
                            .arg(bookFrame.bottom())));
    QVERIFY(qAbs(playerFrame.center().x() - kScreenWidth / 2) <= 1);
    QVERIFY(x_->screenshot(
        QDir(ArtifactsFolder()).filePath(QStringLiteral("journey-viewed-below-the-book.png"))));

    // The film's keys reach it without a click: F fills the screen, Escape gives it back.
    const QRect windowed = clientOf(player);
    x_->key(QStringLiteral("f"));
    QTRY_COMPARE_WITH_TIMEOUT(clientOf(player), QRect(0, 0, kScreenWidth, kScreenHeight), 5000);
    x_->key(QStringLiteral("Escape"));
    QTRY_COMPARE_WITH_TIMEOUT(clientOf(player), windowed, 5000);
    quit(player);
}

// A full book searched with its find line, by keys alone: the entry found is the one
// played, and the book's file is as it was.
void JourneysTest::aFilmFoundInAFullBook()
{
    QByteArray content;
    for (int i = 0; i < 1001; ++i) {
        const bool wanted = i == 700;
        content += (wanted ? QByteArray("Caf\xc3\xa9 de nuit") : "Tape " + QByteArray::number(i)) + "\r\n" +
                   QFile::encodeName(ClipPath(wanted ? QStringLiteral("clip-176x144.mkv")
                                                     : QStringLiteral("clip-320x240.mp4"))) +
                   "\r\n\r\n";
    }
    {
        QFile list(copy_->filePath(QStringLiteral("movies.txt")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(content);
    }
    const QString player = start();
    QVERIFY(!player.isEmpty());
    x_->click(player, CentreOf({600, 120, 360, 330}));
    const QString book = x_->waitForWindow(kBookTitle);
    QVERIFY(!book.isEmpty());
    x_->click(book, QPoint(Twips(240) + 40, Twips(330) + Twips(120) + 8));

    // The band under the title box, where the status line is drawn.
    const QRect band(Twips(240), Twips(330) + Twips(1695) + 1, 200, Twips(240) - 3);
    const QString closedShot = QDir(ArtifactsFolder()).filePath(QStringLiteral("book-find-closed.png"));
    const QString openShot = QDir(ArtifactsFolder()).filePath(QStringLiteral("book-find-open.png"));
    QVERIFY(x_->screenshot(closedShot, book));
    x_->key(QStringLiteral("ctrl+f"));
    x_->type(QStringLiteral("CAFE D"));
    QTest::qWait(500);
    QVERIFY(x_->screenshot(openShot, book));
    QVERIFY2(QImage(closedShot).copy(band) != QImage(openShot).copy(band), "no find line in the band");
    // Escape gives the focus back to the list, where Enter views the entry found.
    x_->key(QStringLiteral("Escape"));
    x_->key(QStringLiteral("Return"));
    QVERIFY2(
        waitForClientSize(player, FittedWindowSize(QSize(kNarrowest, 144 + Twips(345)), kButtonHeight)),
        qPrintable(
            QStringLiteral("player is %1x%2").arg(clientOf(player).width()).arg(clientOf(player).height())));
    quit(player);
    QFile list(copy_->filePath(QStringLiteral("movies.txt")));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QCOMPARE(list.readAll(), content);
}

// The test itself opens no window, so it runs without a GUI application and needs no display of
// its own.
QTEST_GUILESS_MAIN(JourneysTest)
#include "test_e2e_journeys.moc"
