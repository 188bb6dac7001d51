// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The custom controls: the stock pictures, the elastic panel's status line, and the
// context help that names the control under the pointer or with the focus.

#include "controls/contexthelp.h"
#include "controls/elasticpanel.h"
#include "controls/stockpictures.h"
#include "controls/toolbutton.h"
#include "controls/videowindow.h"
#include "support/testsupport.h"
#include "ui/windowservices.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// The picture as the tool buttons show it.
QImage Picture(StockPicture picture, QSize size, qreal ratio)
{
    return StockPictureIcon(picture).pixmap(size, ratio).toImage();
}

int OpaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    return count;
}

const QList<StockPicture> kPictures{StockPicture::Add,        StockPicture::Delete, StockPicture::Help,
                                    StockPicture::Open,       StockPicture::Print,  StockPicture::Exit,
                                    StockPicture::BubbleHelp, StockPicture::View,   StockPicture::Colours,
                                    StockPicture::Book};

} // namespace

class ControlsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<QWidget*>(); }
    void everyStockPictureIsDrawnAndDistinct();
    void unknownPictureDrawsNothing();
    void iconsAreSharpAtDoubleScale();
    void drawnOnceKeepsEachSizeAndMode();
    void toolButtonHelpTextIsTagTooltipAndName();
    void captionIsDrawnBelowTheChildren();
    void contextHelpReportsTheControl();
    void statusLineKeepsTextForControlWithoutHelp();
    void bubbleHelpShowsTheHelpText();
    void newBubbleStaysItsWholeTime();
    void toolButtonActsOnEnterAndReturn();
    void playTime_data();
    void playTime();
    void playBarShowsTheTimeAndNamesItsMenu();
};

void ControlsTest::everyStockPictureIsDrawnAndDistinct()
{
    QList<QImage> drawn;
    for (StockPicture picture : kPictures) {
        const int number = static_cast<int>(picture);
        const QImage image = Picture(picture, QSize(18, 16), 1.0);
        // Something recognisable: a good part of the button face is covered.
        QVERIFY2(OpaquePixels(image) > 18 * 16 / 5, qPrintable(QString::number(number)));
        for (const QImage& other : drawn) {
            QVERIFY2(other != image, qPrintable(QString::number(number)));
        }
        drawn.append(image);
    }
}

void ControlsTest::unknownPictureDrawsNothing()
{
    QVERIFY(StockPictureIcon(StockPicture{4}).isNull());
}

void ControlsTest::iconsAreSharpAtDoubleScale()
{
    for (const QIcon& icon : {StockPictureIcon(StockPicture::Open), ProgramIcon(), BookIcon()}) {
        const QPixmap pixmap = icon.pixmap(QSize(32, 32), 2.0);
        // Drawn at the device size, not a scaled-up small picture.
        QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(32, 32));
        QCOMPARE(pixmap.size(), QSize(64, 64));
    }
}

void ControlsTest::drawnOnceKeepsEachSizeAndMode()
{
    // Pictures are drawn once and kept: asking again, at another size or greyed out,
    // must not hand back what was kept for another request.
    const QIcon icon = BookIcon();
    const QImage normal = icon.pixmap(QSize(32, 32)).toImage();
    const QImage disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    const QImage small = icon.pixmap(QSize(16, 16)).toImage();
    QCOMPARE(small.size(), QSize(16, 16));
    QVERIFY(disabled != normal);
    QCOMPARE(BookIcon().pixmap(QSize(32, 32)).toImage(), normal);
    QCOMPARE(icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage(), disabled);
    QVERIFY(ProgramIcon().pixmap(QSize(32, 32)).toImage() != normal);
}

void ControlsTest::toolButtonHelpTextIsTagTooltipAndName()
{
    ToolButton button;
    QCOMPARE(button.size(), QSize(24, 22));
    button.setHelpText(QStringLiteral("open a movie"));
    QCOMPARE(Hwnd2TagText(&button), QStringLiteral("open a movie"));
    QCOMPARE(button.toolTip(), QStringLiteral("open a movie"));
    QCOMPARE(button.accessibleName(), QStringLiteral("open a movie"));
    QLineEdit plain;
    QCOMPARE(Hwnd2TagText(&plain), QString());
}

void ControlsTest::captionIsDrawnBelowTheChildren()
{
    ElasticPanel panel;
    panel.resize(200, 100);
    auto* child = new QWidget(&panel);
    child->setGeometry(10, 10, 50, 40);
    QCOMPARE(panel.captionBand(), QRect(0, 50, 200, 50));
    panel.setBackColor(Qt::black);
    panel.setCaption(QStringLiteral("WWWWWWWW"));
    const QImage image = panel.grab().toImage();
    // White text on the black panel, in the band only.
    bool textInBand = false;
    for (int y = 50; y < 100 && !textInBand; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (qGray(image.pixel(x, y)) > 128) {
                textInBand = true;
                break;
            }
        }
    }
    QVERIFY(textInBand);
}

void ControlsTest::contextHelpReportsTheControl()
{
    QWidget window;
    auto* first = new ToolButton(&window);
    first->setHelpText(QStringLiteral("first"));
    auto* compound = new QWidget(&window);
    compound->setGeometry(0, 40, 100, 30);
    SetTag(compound, QStringLiteral("compound"));
    auto* inner = new QLineEdit(compound);
    auto* help = new ContextHelp(&window);
    // A control added after the context help is watched too.
    auto* later = new QLineEdit(&window);
    later->move(0, 80);
    SetTag(later, QStringLiteral("later"));
    QSignalSpy spy(help, &ContextHelp::help);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Activation gives the first control the focus.
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<QWidget*>(), first);
    inner->setFocus();
    QTRY_COMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1).at(0).value<QWidget*>(), compound);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(later, &enter);
    QCOMPARE(spy.size(), 3);
    QCOMPARE(spy.at(2).at(0).value<QWidget*>(), later);
}

void ControlsTest::statusLineKeepsTextForControlWithoutHelp()
{
    QWidget window;
    auto* panel = new ElasticPanel(&window);
    panel->setObjectName(QStringLiteral("VSElastic1"));
    auto* withHelp = new ToolButton(panel);
    withHelp->setHelpText(QStringLiteral("exit"));
    auto* withoutHelp = new ToolButton(panel);
    ShowTagHelp(panel, withHelp);
    QCOMPARE(panel->caption(), QStringLiteral("exit"));
    ShowTagHelp(panel, withoutHelp);
    QCOMPARE(panel->caption(), QStringLiteral("exit"));
}

void ControlsTest::bubbleHelpShowsTheHelpText()
{
    QWidget window;
    window.resize(200, 100);
    auto* button = new ToolButton(&window);
    button->setHelpText(QStringLiteral("change backcolor"));
    auto* other = new ToolButton(&window);
    other->move(50, 0);
    auto* help = new ContextHelp(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    help->setBubbleDelay(20);
    other->setFocus();
    button->setFocus();
    QLabel* bubble = nullptr;
    QTRY_VERIFY((bubble = window.findChild<QLabel*>(QStringLiteral("bubbleHelp"))) != nullptr &&
                bubble->isVisible());
    QCOMPARE(bubble->text(), QStringLiteral("change backcolor"));
    QVERIFY(bubble->styleSheet().contains(QColor(255, 255, 224).name()));
}

void ControlsTest::newBubbleStaysItsWholeTime()
{
    QWidget window;
    window.resize(200, 100);
    // Away from the corner, where the pointer of the offscreen screen rests.
    auto* first = new ToolButton(&window);
    first->move(40, 40);
    first->setHelpText(QStringLiteral("first"));
    auto* second = new ToolButton(&window);
    second->move(100, 40);
    second->setHelpText(QStringLiteral("second"));
    auto* help = new ContextHelp(&window);
    help->setBubbleDelay(20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The pointer comes to rest on one control, then on the other.
    const auto point = [](QWidget* control) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(control, &enter);
    };
    point(first);
    QLabel* bubble = nullptr;
    QTRY_VERIFY((bubble = window.findChild<QLabel*>(QStringLiteral("bubbleHelp"))) != nullptr &&
                bubble->isVisible());
    // Part way through the first bubble's time, the second control's bubble comes up.
    // It stays its whole 2 s: the first bubble's time running out must not hide it.
    QTest::qWait(1000);
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    point(second);
    QTRY_VERIFY(bubble->isVisible() && bubble->text() == QStringLiteral("second"));
    QTRY_VERIFY_WITH_TIMEOUT(!bubble->isVisible(), 10000);
    // Timers may fire up to 5 % early.
    QVERIFY2(sinceSecond.elapsed() >= 1900, qPrintable(QString::number(sinceSecond.elapsed())));
}

void ControlsTest::toolButtonActsOnEnterAndReturn()
{
    ToolButton button;
    QSignalSpy clicked(&button, &QToolButton::clicked);
    QTest::keyClick(&button, Qt::Key_Return);
    QTRY_COMPARE(clicked.size(), 1);
    QTest::keyClick(&button, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE(clicked.size(), 2);
    QTest::keyClick(&button, Qt::Key_Space);
    QTRY_COMPARE(clicked.size(), 3);
    // Held down, the key clicks once; with Ctrl it is not the button's.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&button, &repeat);
    QTest::keyClick(&button, Qt::Key_Return, Qt::ControlModifier);
    QTest::qWait(300);
    QCOMPARE(clicked.size(), 3);
}

void ControlsTest::playTime_data()
{
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << 0.0 << 105.4 << "0:00 / 1:45";
    QTest::newRow("partway") << 12.9 << 105.0 << "0:12 / 1:45";
    QTest::newRow("ten minutes") << 601.0 << 4199.0 << "0:10:01 / 1:09:59";
    QTest::newRow("an hour") << 3600.0 << 7322.0 << "1:00:00 / 2:02:02";
    QTest::newRow("long minutes") << 59.0 << 3599.0 << "0:59 / 59:59";
    // A file still being written: what has been played shows, past the length it had.
    QTest::newRow("beyond the end") << 200.0 << 105.0 << "3:20 / 3:20";
    QTest::newRow("before the start") << -3.0 << 10.0 << "0:00 / 0:10";
    QTest::newRow("no length") << 65.0 << 0.0 << "1:05";
    QTest::newRow("no length, hours") << 3725.0 << 0.0 << "1:02:05";
    QTest::newRow("not a number") << std::nan("") << std::numeric_limits<double>::infinity() << "0:00";
}

void ControlsTest::playTime()
{
    QFETCH(double, elapsed);
    QFETCH(double, total);
    QFETCH(QString, text);
    QCOMPARE(PlayTimeText(elapsed, total), text);
}

void ControlsTest::playBarShowsTheTimeAndNamesItsMenu()
{
    testing::RecordingVideoEngines engines;
    engines.frame = QSize(320, 240);
    QWidget window;
    auto* video = new VideoWindow(&window);
    SetTag(video, QStringLiteral("depress arrow to start"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!video->timeLabel()->isVisible());
    video->setFileName(QFile::encodeName(testing::ClipPath(QStringLiteral("clip-320x240.mp4"))));
    QTRY_VERIFY(video->timeLabel()->isVisible());
    QCOMPARE(video->timeLabel()->text(), QStringLiteral("0:00 / 0:10"));
    video->seekRelative(5.0);
    QCOMPARE(video->timeLabel()->text(), QStringLiteral("0:05 / 0:10"));
    QCOMPARE(video->timeLabel()->accessibleName(), QStringLiteral("Time played: 0:05 of 0:10"));
    // Beside the position bar, inside the play bar.
    QVERIFY(video->timeLabel()->geometry().left() >= video->positionBar()->geometry().right());
    QVERIFY(video->timeLabel()->geometry().right() < video->menuButton()->geometry().left());
    QVERIFY(video->timeLabel()->width() >=
            video->timeLabel()->fontMetrics().horizontalAdvance(video->timeLabel()->text()));
    // The menu's help names the menu; the rest of the window keeps the window's.
    QCOMPARE(Hwnd2TagText(video->menuButton()), QStringLiteral("Volume, speed and zoom"));
    QCOMPARE(Hwnd2TagText(video->playButton()), QStringLiteral("depress arrow to start"));

    // The volume menu ticks the volume the keys set when it offers it, else none.
    QMenu* volumes = video->menuButton()->menu()->actions().constFirst()->menu();
    QVERIFY(volumes != nullptr);
    const auto ticked = [volumes] {
        QStringList names;
        for (const QAction* choice : volumes->actions()) {
            if (choice->isChecked()) {
                names.append(choice->text());
            }
        }
        return names;
    };
    QCOMPARE(ticked(), QStringList{QStringLiteral("100 %")});
    video->stepVolume(-1);
    QCOMPARE(ticked(), QStringList());
    video->toggleMute();
    QCOMPARE(ticked(), QStringList{QStringLiteral("Mute")});
    video->toggleMute();
    QCOMPARE(video->settings().volume, 900);
    video->stepVolume(-4);
    QCOMPARE(ticked(), QStringList{QStringLiteral("50 %")});

    video->setFileName({});
    QVERIFY(!video->timeLabel()->isVisible());
}

QTEST_MAIN(ControlsTest)
#include "test_controls.moc"
