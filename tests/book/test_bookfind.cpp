// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The movie book's find line: the rule it finds titles by, and the line on a full book of
// accented titles, driven by its keys.

#include "base/globals.h"
#include "book/bookfind.h"
#include "book/config.h"
#include "book/movielist.h"
#include "book/titlefind.h"
#include "controls/elasticpanel.h"
#include "controls/toolbutton.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {

// A full book; every 100th title is accented, written with the accents as a user's
// keyboard gives them, or decomposed, as some file systems' names are.
QByteArray FullBook()
{
    QList<MovieEntry> list;
    for (int i = 0; i < kMovieSlots; ++i) {
        QString title = QStringLiteral("Tape %1").arg(i);
        if (i % 100 == 50) {
            title = (i % 200 == 50 ? QStringLiteral("\u00c9t\u00e9 \u00e0 Cr\u00e9teil, tape %1")
                                   : QStringLiteral("E\u0301te\u0301 a\u0300 Cre\u0301teil, tape %1"))
                        .arg(i);
        }
        list.append({title.toUtf8(), "/m/" + QByteArray::number(i) + ".mkv"});
    }
    return WriteMovieList(list);
}

// Types the text a key a character, as a keyboard with those letters would.
void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget,
                            c.unicode() < 128 ? QTest::asciiToKey(c.toLatin1()) : Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
    }
}

} // namespace

class BookFindTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rule_data();
    void rule();
    void next_data();
    void next();
    void findLineOnAFullBook();
    void slashOpensOnlyWhereItTypesNoText();
    void findsWhatTheListHoldsAfterADeletion();
};

void BookFindTest::rule_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");

    QTest::newRow("case") << QStringLiteral("The General") << QStringLiteral("GENERAL") << true;
    QTest::newRow("inside a word") << QStringLiteral("Metropolis") << QStringLiteral("tropo") << true;
    QTest::newRow("accents in the title")
        << QStringLiteral("Caf\u00e9 \u00e0 Paris") << QStringLiteral("cafe a") << true;
    QTest::newRow("accents typed") << QStringLiteral("Cafe") << QStringLiteral("caf\u00e9") << true;
    QTest::newRow("decomposed title") << QStringLiteral("Cafe\u0301") << QStringLiteral("CAF\u00c9") << true;
    QTest::newRow("upper case accented") << QStringLiteral("\u00c9T\u00c9") << QStringLiteral("ete") << true;
    QTest::newRow("other scripts") << QStringLiteral("\u038c\u03bc\u03b7\u03c1\u03bf\u03c2")
                                   << QStringLiteral("\u03bf\u03bc\u03b7") << true;
    QTest::newRow("order counts") << QStringLiteral("Summer holiday") << QStringLiteral("holiday summer")
                                  << false;
    QTest::newRow("not there") << QStringLiteral("Summer") << QStringLiteral("winter") << false;
    QTest::newRow("longer than the title") << QStringLiteral("Up") << QStringLiteral("Upside") << false;
    QTest::newRow("an empty text") << QStringLiteral("Anything") << QString() << true;
    QTest::newRow("an empty title") << QString() << QStringLiteral("a") << false;
}

void BookFindTest::rule()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, found);
    QCOMPARE(TitleContains(title, text), found);
}

void BookFindTest::next_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");

    // Of: "alpha", "beta", "alphabet", "gamma".
    QTest::newRow("from the top") << 0 << QStringLiteral("alpha") << 0;
    QTest::newRow("the entry it starts on counts") << 2 << QStringLiteral("alpha") << 2;
    QTest::newRow("onward") << 1 << QStringLiteral("alpha") << 2;
    QTest::newRow("round again from the top") << 3 << QStringLiteral("bet") << 1;
    QTest::newRow("past the end starts at the top") << 4 << QStringLiteral("gamma") << 3;
    QTest::newRow("none") << 0 << QStringLiteral("delta") << -1;
    QTest::newRow("an empty text finds nothing") << 0 << QString() << -1;
}

void BookFindTest::next()
{
    QFETCH(int, from);
    QFETCH(QString, text);
    QFETCH(int, row);
    const QStringList titles{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("alphabet"),
                             QStringLiteral("gamma")};
    QCOMPARE(NextTitleContaining(titles, text, from), row);
}

void BookFindTest::findLineOnAFullBook()
{
    const testing::TempProgramFolder folder;
    const testing::RecordingMessageBoxes boxes;
    folder.write(QStringLiteral("movies.txt"), FullBook());
    config book(nullptr);
    book.show();
    QVERIFY(QTest::qWaitForWindowActive(&book));
    QListWidget* list = book.List1();
    QLineEdit* line = book.findChild<BookFind*>()->line();
    QCOMPARE(list->count(), kMovieSlots);
    const QRect band = book.VSElastic1()->captionBand();
    QStringList titles;
    for (int i = 0; i < list->count(); ++i) {
        titles.append(list->item(i)->text());
    }

    list->setFocus();
    QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(line->isVisible());
    QCOMPARE(QApplication::focusWidget(), line);
    // In the status line's band, below everything else.
    QVERIFY(band.contains(line->geometry()));

    // Each character selects the next title holding the text, accents and case aside.
    Type(line, QStringLiteral("et"));
    QCOMPARE(book.selectedIndex(), 50);
    Type(line, QStringLiteral("\u00e9 \u00c0 cr"));
    QCOMPARE(book.selectedIndex(), 50);
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(book.selectedIndex(), 150); // decomposed
    QTest::keyClick(line, Qt::Key_F3);
    QCOMPARE(book.selectedIndex(), 250);
    Type(line, QStringLiteral("\u00e9teil, tape 95"));
    QCOMPARE(book.selectedIndex(), 950);
    QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(950))));
    QTest::keyClick(line, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(book.selectedIndex(), 950); // the only one: round again to itself
    // A text that no title holds leaves the selection where it was.
    Type(line, QStringLiteral("x"));
    QCOMPARE(book.selectedIndex(), 950);

    // Nothing was hidden or moved, and nothing was said.
    for (int i = 0; i < list->count(); ++i) {
        QVERIFY(!list->item(i)->isHidden());
    }
    QStringList after;
    for (int i = 0; i < list->count(); ++i) {
        after.append(list->item(i)->text());
    }
    QCOMPARE(after, titles);
    QVERIFY(boxes.shown.isEmpty());

    // Escape closes it and gives the focus back; the band is as it was, and the entry
    // found stays selected, so Enter in the list views it.
    QTest::keyClick(line, Qt::Key_Escape);
    QVERIFY(!line->isVisible());
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(book.VSElastic1()->captionBand(), band);
    QCOMPARE(book.selectedIndex(), 950);
    QCOMPARE(gMoviePaths.at(static_cast<std::size_t>(book.selectedIndex())), QByteArray("/m/950.mkv"));

    // Opened again from a button, it finds from the entry selected; Escape goes back there.
    book.CUAToolButton(4)->setFocus();
    QTest::keyClick(book.CUAToolButton(4), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), line);
    QCOMPARE(line->selectedText(), line->text());
    Type(line, QStringLiteral("cr\u00c9"));
    QCOMPARE(book.selectedIndex(), 950);
    QTest::keyClick(line, Qt::Key_F3);
    QCOMPARE(book.selectedIndex(), 50);
    QTest::keyClick(line, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), book.CUAToolButton(4));
}

void BookFindTest::slashOpensOnlyWhereItTypesNoText()
{
    const testing::TempProgramFolder folder;
    folder.write(QStringLiteral("movies.txt"),
                 WriteMovieList({{"Alpha", "/m/a"}, {"Summer", "/m/s"}, {"Sunday", "/m/u"}}));
    config book(nullptr);
    book.show();
    QVERIFY(QTest::qWaitForWindowActive(&book));
    QLineEdit* line = book.findChild<BookFind*>()->line();

    // In the title box a slash is part of the title.
    book.Text1()->setFocus();
    QTest::keyClicks(book.Text1(), QStringLiteral("AC/DC"));
    QCOMPARE(book.Text1()->text(), QStringLiteral("AC/DC"));
    QVERIFY(!line->isVisible());

    // In the list a letter still goes to the list's own search, and a slash opens the line.
    book.List1()->setFocus();
    QTest::keyClicks(book.List1(), QStringLiteral("su"));
    QCOMPARE(book.List1()->currentRow(), 1);
    QTest::keyClick(book.List1(), Qt::Key_Slash);
    QVERIFY(line->isVisible());
    QCOMPARE(QApplication::focusWidget(), line);
    QVERIFY(line->text().isEmpty());
    Type(line, QStringLiteral("day"));
    QCOMPARE(book.selectedIndex(), 2);
    // Escape in the list, too, closes it.
    book.List1()->setFocus();
    QTest::keyClick(book.List1(), Qt::Key_Escape);
    QVERIFY(!line->isVisible());

    // On a button the slash opens it as well.
    book.CUAToolButton(2)->setFocus();
    QTest::keyClick(book.CUAToolButton(2), Qt::Key_Slash);
    QVERIFY(line->isVisible());
    QTest::keyClick(line, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), book.CUAToolButton(2));
}

void BookFindTest::findsWhatTheListHoldsAfterADeletion()
{
    const testing::TempProgramFolder folder;
    const testing::RecordingMessageBoxes boxes;
    folder.write(QStringLiteral("movies.txt"),
                 WriteMovieList({{"Alpha", "/m/a"}, {"Summer", "/m/s"}, {"Sunday", "/m/u"}}));
    config book(nullptr);
    book.show();
    QVERIFY(QTest::qWaitForWindowActive(&book));
    QLineEdit* line = book.findChild<BookFind*>()->line();
    book.findChild<BookFind*>()->open();
    Type(line, QStringLiteral("day"));
    QCOMPARE(book.selectedIndex(), 2);

    // The entry above goes while the line is open: the titles it finds by move up with it.
    book.List1()->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    book.CUAToolButton(3)->click();
    QCOMPARE(book.List1()->count(), 2);
    line->setFocus();
    QTest::keyClick(line, Qt::Key_F3);
    QCOMPARE(book.selectedIndex(), 1);
    QCOMPARE(book.selectedTitle(), QStringLiteral("Sunday"));
    QCOMPARE(gMoviePaths.at(1), QByteArray("/m/u"));
}

QTEST_MAIN(BookFindTest)

#include "test_bookfind.moc"
