// Journeys through the whole program on a private X server: the real executable,
// driven from outside by pointer and keys, checked by the files it leaves and by
// what is on the screen.

#include "app/twips.h"
#include "player/windowfit.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QThread>

using namespace testing;

namespace {

const QString kPlayerTitle = QStringLiteral(" ");
const QString kBookTitle = QStringLiteral("Flickbin 1.40 Movie Book");
const QString kChooserTitle = QStringLiteral("Flickbin 1.40");
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr int kButtonHeight = 22;
// The video window is never narrower than the tool row needs (its last button ends at 3360).
const int kNarrowest = NarrowestVideoWindow(Twips(3360));

QPoint Centre(const QRect& twips)
{
    return {Twips(twips.x()) + Twips(twips.width()) / 2, Twips(twips.y()) + Twips(twips.height()) / 2};
}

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

private:
    // Starts the copy in the clips folder, so the chooser opens there.
    QString start();
    void click(const QString& window, QPoint client) const;
    void type(const QString& text) const;
    void key(const QString& keys) const;
    bool pickInChooser(const QString& fileName, const QString& screenshot = QString()) const;
    QRect clientOf(const QString& window) const { return x_->windowGeometry(window); }
    bool waitForClientSize(const QString& window, QSize size, int timeoutMs = 3000) const;
    bool isIconic(const QString& window) const;
    void quit(const QString& player);

    std::unique_ptr<XSession> x_;
    std::unique_ptr<InstalledCopy> copy_;
    std::unique_ptr<QProcess> flickbin_;
};

void JourneysTest::initTestCase()
{
    x_ = std::make_unique<XSession>(kScreenWidth, kScreenHeight);
    if (!x_->isRunning()) {
        QSKIP("Xvfb is not installed");
    }
}

void JourneysTest::init()
{
    copy_ = std::make_unique<InstalledCopy>();
}

void JourneysTest::cleanup()
{
    if (flickbin_ && flickbin_->state() != QProcess::NotRunning) {
        flickbin_->kill();
        flickbin_->waitForFinished();
    }
    flickbin_.reset();
    copy_.reset();
}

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

void JourneysTest::click(const QString& window, QPoint client) const
{
    const QPoint at = clientOf(window).topLeft() + client;
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                        QString::number(at.x()), QString::number(at.y())});
    QThread::msleep(50);
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
    QThread::msleep(150);
}

void JourneysTest::type(const QString& text) const
{
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void JourneysTest::key(const QString& keys) const
{
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    QThread::msleep(100);
}

// Narrows the chooser's file list to one name with the pattern box, selects it and
// presses OK, as a user would.
bool JourneysTest::pickInChooser(const QString& fileName, const QString& screenshot) const
{
    const QString chooser = x_->waitForWindow(kChooserTitle);
    if (chooser.isEmpty()) {
        return false;
    }
    click(chooser, Centre({900, 180, 2055, 285}));
    key(QStringLiteral("ctrl+a"));
    type(fileName);
    QThread::msleep(200);
    // The first row of the file list.
    click(chooser, QPoint(Twips(120) + 40, Twips(2820) + 8));
    if (!screenshot.isEmpty()) {
        x_->screenshot(QDir(ArtifactsFolder()).filePath(screenshot), chooser);
    }
    click(chooser, Centre({2160, 3900, 855, 375}));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        if (x_->run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QStringLiteral("^Flickbin 1\\.40$")})
                .trimmed()
                .isEmpty()) {
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

bool JourneysTest::waitForClientSize(const QString& window, QSize size, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (clientOf(window).size() == size) {
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

bool JourneysTest::isIconic(const QString& window) const
{
    return x_->run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_STATE")})
        .contains(QLatin1String("Iconic"));
}

void JourneysTest::quit(const QString& player)
{
    click(player, Centre({1080, 120, 360, 330}));
    QVERIFY(flickbin_->waitForFinished(10000));
    QCOMPARE(flickbin_->exitCode(), 0);
}

void JourneysTest::typicalUse()
{
    const QString player = start();
    QVERIFY2(!player.isEmpty(), "no player window");

    click(player, Centre({600, 120, 360, 330}));
    const QString book = x_->waitForWindow(kBookTitle);
    QVERIFY2(!book.isEmpty(), "the movie book did not open");
    // As wide as the screen, frame included, at its top-left corner.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(clientOf(book).width() - kScreenWidth) <= 12, 3000);
    QVERIFY(clientOf(book).left() <= 12);

    click(book, QPoint(Twips(240) + 40, Twips(330) + Twips(1320) + 10));
    type(QStringLiteral("Test pattern"));
    key(QStringLiteral("Return"));
    QVERIFY2(pickInChooser(QStringLiteral("clip-320x240.mp4"), QStringLiteral("chooser.png")),
             "could not pick the clip");

    // Select the new entry, then view it.
    click(book, QPoint(Twips(240) + 40, Twips(330) + Twips(120) + 8));
    click(book, Centre({600, 0, 360, 330}));
    const QSize fitted = FittedWindowSize(QSize(320, 240 + Twips(345)), kButtonHeight);
    QVERIFY2(
        waitForClientSize(player, fitted),
        qPrintable(
            QStringLiteral("player is %1x%2").arg(clientOf(player).width()).arg(clientOf(player).height())));
    QTest::qWait(600);
    const QRect client = clientOf(player);
    // Centred, give or take the window frame.
    QVERIFY(qAbs(client.center().x() - kScreenWidth / 2) <= 12);
    QVERIFY(qAbs(client.center().y() - kScreenHeight / 2) <= 20);

    const QString before = QDir(ArtifactsFolder()).filePath(QStringLiteral("journey-1-opened.png"));
    const QString after = QDir(ArtifactsFolder()).filePath(QStringLiteral("journey-2-playing.png"));
    const QString bookShot = QDir(ArtifactsFolder()).filePath(QStringLiteral("movie-book.png"));
    QVERIFY(x_->screenshot(bookShot, book));
    QVERIFY(x_->screenshot(before, player));
    click(player, QPoint(Twips(120) + 11, Twips(600) + 240 + 11));
    QTest::qWait(1500);
    QVERIFY(x_->screenshot(after, player));
    const QRect picture(Twips(120), Twips(600), 320, 240);
    QVERIFY2(QImage(before).copy(picture) != QImage(after).copy(picture), "the picture did not change");

    quit(player);
    const QByteArray list = [this] {
        QFile file(copy_->filePath(QStringLiteral("movies.txt")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QCOMPARE(list, "Test pattern\r\n" + QFile::encodeName(ClipPath(QStringLiteral("clip-320x240.mp4"))) +
                       "\r\n\r\n");
    QFile settings(copy_->filePath(QStringLiteral("flickbin.fil")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll().count("\r\n"), 32);
}

void JourneysTest::staysCentredAndMinimisedIsLeftAlone()
{
    {
        QFile list(copy_->filePath(QStringLiteral("movies.txt")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("Small\r\n" + QFile::encodeName(ClipPath(QStringLiteral("clip-176x144.mkv"))) +
                   "\r\n\r\n");
    }
    const QString player = start();
    QVERIFY(!player.isEmpty());
    QTest::qWait(700);
    const QRect centred = clientOf(player);

    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowmove"), player, QStringLiteral("10"), QStringLiteral("10")});
    QTRY_VERIFY_WITH_TIMEOUT(clientOf(player).topLeft() != centred.topLeft(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(clientOf(player).topLeft(), centred.topLeft(), 1000);

    click(player, Centre({600, 120, 360, 330}));
    const QString book = x_->waitForWindow(kBookTitle);
    QVERIFY(!book.isEmpty());
    click(book, QPoint(Twips(240) + 40, Twips(330) + Twips(120) + 8));

    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QStringLiteral("--sync"), player});
    QTRY_VERIFY_WITH_TIMEOUT(isIconic(player), 2000);
    QTest::qWait(1200);
    QVERIFY(isIconic(player));

    // The hand-over brings it back, fitted to the clip.
    click(book, Centre({600, 0, 360, 330}));
    QTRY_VERIFY_WITH_TIMEOUT(!isIconic(player), 3000);
    QVERIFY(waitForClientSize(player, FittedWindowSize(QSize(kNarrowest, 144 + Twips(345)), kButtonHeight)));
    quit(player);
}

void JourneysTest::followsAClipOfAnotherSize()
{
    const QString player = start();
    QVERIFY(!player.isEmpty());
    for (const auto& [name, frame] : {std::pair{QStringLiteral("clip-320x240.mp4"), QSize(320, 240)},
                                      std::pair{QStringLiteral("clip-176x144.mkv"), QSize(176, 144)}}) {
        click(player, Centre({120, 120, 360, 330}));
        QVERIFY2(pickInChooser(name), qPrintable(name));
        const QSize fitted =
            FittedWindowSize({qMax(frame.width(), kNarrowest), frame.height() + Twips(345)}, kButtonHeight);
        QVERIFY2(waitForClientSize(player, fitted), qPrintable(name));
    }
    quit(player);
}

QTEST_GUILESS_MAIN(JourneysTest)
#include "test_e2e_journeys.moc"
