// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The user guide lies beside the executable and describes every control that has a
// help text, and the bubble-help buttons that have none.

#include "base/version.h"
#include "book/config.h"
#include "controls/contexthelp.h"
#include "controls/toolbutton.h"
#include "player/movies.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

class UserGuideTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyHelpTextHasItsSection();
};

void UserGuideTest::everyHelpTextHasItsSection()
{
    QFile file(QDir(QStringLiteral(FLICKBIN_BIN_DIR)).filePath(QStringLiteral("movie.html")));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString guide = QString::fromUtf8(file.readAll());
    QVERIFY(guide.contains(QLatin1String("<title>Flickbin " FLICKBIN_VERSION)));

    // The help texts as the windows carry them.
    testing::TempProgramFolder folder;
    testing::RecordingMessageBoxes boxes;
    movies player;
    auto* book = new config(&player);
    QStringList texts;
    for (const QWidget* window : {static_cast<QWidget*>(&player), static_cast<QWidget*>(book)}) {
        for (const QWidget* control : window->findChildren<QWidget*>()) {
            const QString text = Hwnd2TagText(control);
            if (!text.isEmpty() && !texts.contains(text) && Hwnd2TagText(control->parentWidget()) != text) {
                texts.append(text);
            }
        }
    }
    QVERIFY2(texts.size() >= 14, qPrintable(texts.join(QLatin1Char('|'))));
    for (const QString& text : std::as_const(texts)) {
        // A section of its own, with a heading and a paragraph that say what it does.
        const QRegularExpression section(
            QStringLiteral("<section class=\"control\"[^>]*data-help=\"%1\">\\s*<h3>"
                           "[^\\n]*</h3>\\s*<p>")
                .arg(QRegularExpression::escape(text)));
        QVERIFY2(section.match(guide).hasMatch(), qPrintable(text));
    }
    // The two buttons without a help text turn on bubble help; the guide says how it looks.
    QVERIFY(guide.contains(QLatin1String("id=\"player-bubbles\"")));
    QVERIFY(guide.contains(QLatin1String("id=\"book-bubbles\"")));
    QVERIFY(guide.contains(QLatin1String("id=\"bubble-help\"")));
    QVERIFY(guide.contains(QLatin1String("light-yellow bubble")));

    // Every key of the player window, full screen and dropping files have their place.
    const qsizetype keyboard = guide.indexOf(QLatin1String("<section id=\"keyboard\">"));
    QVERIFY(keyboard >= 0);
    const QString keys = guide.mid(keyboard, guide.indexOf(QLatin1String("</section>"), keyboard) - keyboard);
    for (const char* key : {"Space", "←", "→", "Shift", "Home", "End", "↑", "↓", "M", "[", "]", "Backspace",
                            "S", "F", "Esc", "Enter", "Delete"}) {
        QVERIFY2(keys.contains(QStringLiteral("<kbd>%1</kbd>").arg(QString::fromUtf8(key))), key);
    }
    QVERIFY(guide.contains(QLatin1String("<section id=\"full-screen\">")));
    QVERIFY(guide.contains(QLatin1String("<section id=\"drag-and-drop\">")));
    delete book;
}

QTEST_MAIN(UserGuideTest)

#include "test_userguide.moc"
