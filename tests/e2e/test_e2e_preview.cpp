// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The position bar of the real program on a private X server, hovered from outside as a
// user hovers it: the time under the pointer, and above the bar a small picture of the
// frame there in the clip's own colours.

#include "controls/twips.h"
#include "player/windowfit.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QThread>

using namespace testing;

namespace {

const QString kPlayerTitle = QStringLiteral(" ");
constexpr int kButtonHeight = 22;
// The clip is red on the left and blue on the right for two seconds, then the other way.
constexpr QSize kClip(320, 180);

bool Near(QRgb pixel, QRgb colour)
{
    return qAbs(qRed(pixel) - qRed(colour)) < 60 && qAbs(qGreen(pixel) - qGreen(colour)) < 60 &&
           qAbs(qBlue(pixel) - qBlue(colour)) < 60;
}

} // namespace

class PreviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void hoveringShowsTheTimeAndTheFrame();

private:
    void pointAt(QPoint screen) const;
    QImage shot(const QString& name) const;

    std::unique_ptr<XSession> x_;
    std::unique_ptr<InstalledCopy> copy_;
    std::unique_ptr<QProcess> flickbin_;
};

void PreviewTest::initTestCase()
{
    x_ = std::make_unique<XSession>();
    if (!x_->isRunning()) {
        QSKIP("Xvfb is not installed");
    }
}

void PreviewTest::cleanup()
{
    if (flickbin_) {
        EndProcess(*flickbin_);
    }
    flickbin_.reset();
    copy_.reset();
}

void PreviewTest::pointAt(QPoint screen) const
{
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                        QString::number(screen.x()), QString::number(screen.y())});
}

QImage PreviewTest::shot(const QString& name) const
{
    const QString path = QDir(ArtifactsFolder()).filePath(name);
    return x_->screenshot(path) ? QImage(path) : QImage();
}

void PreviewTest::hoveringShowsTheTimeAndTheFrame()
{
    copy_ = std::make_unique<InstalledCopy>();
    flickbin_ = std::make_unique<QProcess>();
    flickbin_->setProcessEnvironment(x_->environment());
    flickbin_->start(copy_->executable(), {ClipPath(QStringLiteral("halves-320x180.mp4"))});
    QVERIFY(flickbin_->waitForStarted());
    const QString player = x_->waitForWindow(kPlayerTitle, 20000);
    QVERIFY2(!player.isEmpty(), "no player window");
    const QSize fitted = FittedWindowSize(QSize(kClip.width(), kClip.height() + Twips(345)), kButtonHeight);
    QTRY_COMPARE_WITH_TIMEOUT(x_->windowGeometry(player).size(), fitted, 20000);
    QTest::qWait(700);

    // The position bar lies between the play arrow and the time, below the picture.
    const QPoint picture = x_->windowGeometry(player).topLeft() + QPoint(Twips(120), Twips(600));
    const int barTop = picture.y() + kClip.height();
    const int arrow = Twips(345);
    const QPoint early(picture.x() + arrow + 20, barTop + arrow / 2);
    const QPoint late(picture.x() + arrow + 170, barTop + arrow / 2);
    // Where the time shows, beside the pointer, and where the picture shows, above it.
    const auto timeArea = [](QPoint pointer) { return QRect(pointer + QPoint(-20, 8), QSize(120, 40)); };
    const auto previewRow = barTop - 4 - 46;

    pointAt(early + QPoint(0, -120));
    QTest::qWait(500);
    const QImage away = shot(QStringLiteral("preview-0-away.png"));

    struct Place
    {
        QPoint pointer;
        QRgb left;
        QRgb right;
        QString name;
    };
    const QList<Place> places{
        {early, qRgb(255, 0, 0), qRgb(0, 0, 255), QStringLiteral("preview-1-early.png")},
        {late, qRgb(0, 0, 255), qRgb(255, 0, 0), QStringLiteral("preview-2-late.png")}};
    QList<QImage> times;
    for (const Place& place : places) {
        pointAt(place.pointer);
        QImage seen;
        QElapsedTimer clock;
        clock.start();
        do {
            QThread::msleep(150);
            seen = shot(place.name);
        } while (!(Near(seen.pixel(place.pointer.x() - 50, previewRow), place.left) &&
                   Near(seen.pixel(place.pointer.x() + 50, previewRow), place.right)) &&
                 clock.elapsed() < 10000);
        QVERIFY2(Near(seen.pixel(place.pointer.x() - 50, previewRow), place.left),
                 qPrintable(QStringLiteral("%1: left of the picture is %2")
                                .arg(place.name)
                                .arg(seen.pixel(place.pointer.x() - 50, previewRow), 0, 16)));
        QVERIFY(Near(seen.pixel(place.pointer.x() + 50, previewRow), place.right));
        // The picture hangs above the bar and leaves it be.
        QVERIFY(!Near(seen.pixel(place.pointer.x() - 50, barTop + 2), place.left));
        times.append(seen.copy(timeArea(place.pointer)));
    }
    // The time under the pointer shows beside it, and reads differently at each place.
    QVERIFY2(times.at(0) != away.copy(timeArea(early)), "no time shows under the pointer");
    QVERIFY2(times.at(0) != times.at(1).copy(QRect(QPoint(), times.at(0).size())),
             "the time does not change");

    // Away from the bar, both go.
    pointAt(early + QPoint(0, -120));
    QTRY_VERIFY_WITH_TIMEOUT(
        !Near(shot(QStringLiteral("preview-3-left.png")).pixel(early.x() - 50, previewRow), qRgb(255, 0, 0)),
        5000);
    QCOMPARE(flickbin_->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(PreviewTest)
#include "test_e2e_preview.moc"
