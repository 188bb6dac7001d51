// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The printed movie book, read back from a PDF printed through the same code: where
// the lines stand on the paper, long lines wrapped, the name of the print job, and
// prints in the background printed whole and in turn, and finished by the end.

#include "base/version.h"
#include "book/bookprinter.h"
#include "book/movielist.h"

#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>

namespace {

// PDF measures in points, 72 to the inch, and an inch is 25.4 mm, so a point is about 0.353 mm. A
// page 595 points wide comes out near 210 mm, the width of A4.
constexpr qreal kMmPerPoint = 25.4 / 72.0;

// A word of the printed text with its box on its page, in mm from the paper's corner.
struct Word
{
    QString text;
    QRectF box;
    // Counted from 1, since ReadBack raises its page count at each page tag before it adds the
    // words of that page.
    int page = 0;
};

// Left as constructed, with no pages and no words, this is also what ReadBack returns when the
// tool fails, so the page counts checked by the tests show the failure.
struct Printed
{
    QSizeF paper; // mm
    int pages = 0;
    QList<Word> words;
};

QString Unescape(QString text)
{
    // The ampersand must come last. A printed "&lt;" arrives as "&amp;lt;"; undoing "&amp;" first
    // would leave "&lt;", which a later step would turn into "<".
    return text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&apos;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// The words and their boxes as pdftotext finds them.
Printed ReadBack(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // waitForFinished also returns false when the program could not be started, so a missing tool
    // ends here as well as one that hangs or reports an error.
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return {};
    }
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // Two alternatives share one pattern so that pages and words are met in document order. Groups
    // are numbered across both: 1 and 2 are the page size, 3 to 6 a word's box, 7 its text.
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|)re"
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    Printed printed;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Group 1 is empty when the word alternative matched, which is how the two kinds of tag
        // are told apart. The paper size kept is that of the last page read.
        if (!match.captured(1).isEmpty()) {
            ++printed.pages;
            printed.paper = QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) * kMmPerPoint;
            continue;
        }
        const QPointF topLeft(match.captured(3).toDouble(), match.captured(4).toDouble());
        const QPointF bottomRight(match.captured(5).toDouble(), match.captured(6).toDouble());
        printed.words.append({Unescape(match.captured(7)),
                              QRectF(topLeft * kMmPerPoint, bottomRight * kMmPerPoint), printed.pages});
    }
    return printed;
}

std::unique_ptr<QPrinter> PdfPrinter(const QString& file)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

// The rows of printed words, top to bottom, page by page, each row's words joined.
QStringList Rows(const Printed& printed, const QString& separator)
{
    // Sorted as a copy. Tops less than half a millimetre apart compare as equal, and the stable
    // sort leaves such words in the order pdftotext gave them, which Rows relies on when it joins
    // them.
    QList<Word> words = printed.words;
    std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        return a.page != b.page ? a.page < b.page : a.box.top() < b.box.top() - 0.5;
    });
    QStringList rows;
    const Word* last = nullptr;
    for (const Word& word : words) {
        // Each word is compared with the one before it. On one page, tops at 20.0 and 20.3 mm make
        // one row, 20.0 and 25.0 make two; a new page starts a new row even at the same height.
        if (last != nullptr && last->page == word.page && qAbs(last->box.top() - word.box.top()) < 0.5) {
            rows.last() += separator + word.text;
        } else {
            rows.append(word.text);
        }
        last = &word;
    }
    return rows;
}

// Hands out PDF printers on files of its own, one a request, and keeps where it was asked.
class PdfFiles final : public PrinterSource
{
public:
    explicit PdfFiles(const QTemporaryDir& dir)
        : dir_(dir)
    {
        // From here until the destructor runs, print requests get their printers from this object,
        // so it has to exist before the first request and outlast the last one.
        SetPrinters(this);
    }
    ~PdfFiles() override { SetPrinters(nullptr); }
    // A copy would clear the installed source when it was destroyed, while the first object was
    // still in use.
    PdfFiles(const PdfFiles&) = delete;
    PdfFiles& operator=(const PdfFiles&) = delete;

    PrinterHandle printer() override
    {
        // Recorded before the file name is made, so the first request has size 1 and gets number
        // 0, background0.pdf. The number of a file is therefore the position of its request in
        // this list.
        threads.append(QThread::currentThread());
        // Ownership passes from the unique_ptr to the handle, whose deleter destroys the printer.
        return {PdfPrinter(file(threads.size() - 1)).release(), [](QPrinter* printer) { delete printer; }};
    }
    QString file(qsizetype request) const
    {
        return dir_.filePath(QStringLiteral("background%1.pdf").arg(request));
    }

    QList<QThread*> threads;

private:
    // Held by reference, so the folder must outlive this object; the test passes its own member.
    const QTemporaryDir& dir_;
};

} // namespace

class BookPrinterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesStayInsideTheMargins_data();
    void linesStayInsideTheMargins();
    void longLinesWrapInsteadOfBeingCut();
    void printJobIsNamed();
    void backgroundPrintsComeOutWholeAndInTurn();
    void printModuleIsFoundOrSaysWhyNot();
    // Ends the background prints of this process: keep it last.
    void endFinishesThePrintsAskedForAndTakesNoMore();

private:
    // Shared by the tests of this class, which is why each prints to a file name of its own. The
    // data rows of the margin test write to the same name one after another and read it back
    // before the next begins.
    QTemporaryDir dir_;
};

// The expected margin is the layout's own but at least 10 mm: a layout margin of 0 still gives 10,
// while 25 stays 25.
void BookPrinterTest::linesStayInsideTheMargins_data()
{
    QTest::addColumn<qreal>("layoutMargin"); // mm; below 0 keeps the printer's own
    QTest::addColumn<qreal>("expected");
    QTest::newRow("printer's own margins") << -1.0 << 10.0;
    QTest::newRow("no margins") << 0.0 << 10.0;
    QTest::newRow("wide margins") << 25.0 << 25.0;
}

void BookPrinterTest::linesStayInsideTheMargins()
{
    QFETCH(qreal, layoutMargin);
    QFETCH(qreal, expected);
    const QString pdf = dir_.filePath(QStringLiteral("margins.pdf"));
    const auto printer = PdfPrinter(pdf);
    if (layoutMargin >= 0) {
        QVERIFY(printer->setPageMargins(QMarginsF(layoutMargin, layoutMargin, layoutMargin, layoutMargin),
                                        QPageLayout::Millimeter));
    }
    QStringList lines;
    // Enough lines to overrun one A4 page, so that the margins of a following page are checked
    // too.
    for (int i = 0; i < 150; ++i) {
        lines.append(QStringLiteral("Movie %1 --------  /films/movie%1.mkv").arg(i));
    }
    QVERIFY(PrintLines(*printer, lines));

    const Printed printed = ReadBack(pdf);
    QVERIFY2(printed.pages >= 2, "a long book goes on over pages");
    // As many rows as lines means that none was wrapped, dropped or printed twice at the page
    // break.
    QCOMPARE(Rows(printed, QStringLiteral(" ")).size(), lines.size());
    for (int page = 1; page <= printed.pages; ++page) {
        QRectF used;
        for (const Word& word : printed.words) {
            if (word.page == page) {
                used = used.isNull() ? word.box : used.united(word.box);
            }
        }
        const QString where = QStringLiteral("page %1: text at %2,%3 to %4,%5 mm on %6 x %7")
                                  .arg(page)
                                  .arg(used.left())
                                  .arg(used.top())
                                  .arg(used.right())
                                  .arg(used.bottom())
                                  .arg(printed.paper.width())
                                  .arg(printed.paper.height());
        // Lines begin at the margin, not somewhere inside it; the font's own blank
        // above its letters and beside them is allowed for.
        QVERIFY2(used.left() >= expected - 0.2 && used.left() <= expected + 1.5, qPrintable(where));
        QVERIFY2(used.top() >= expected - 0.2 && used.top() <= expected + 3.0, qPrintable(where));
        // The far edges have no lower bound, as short lines and a part-filled last page end early.
        // On paper 210 mm wide with 10 expected, text may reach 200.2 mm.
        QVERIFY2(used.right() <= printed.paper.width() - expected + 0.2, qPrintable(where));
        QVERIFY2(used.bottom() <= printed.paper.height() - expected + 0.2, qPrintable(where));
    }
}

void BookPrinterTest::longLinesWrapInsteadOfBeingCut()
{
    QStringList words;
    // Forty words joined by blanks make a title of 309 characters, too long for one row at this
    // width. The path below has 270 characters and no blank at all, so it must be broken inside
    // the text.
    for (int i = 0; i < 40; ++i) {
        words.append(QStringLiteral("title%1").arg(i));
    }
    const QString title = words.join(QLatin1Char(' '));
    QString path;
    for (int i = 0; i < 30; ++i) {
        path += QStringLiteral("/folder%1").arg(i);
    }
    path += QStringLiteral("/movie.mkv");
    const QString pdf = dir_.filePath(QStringLiteral("wrapped.pdf"));
    const auto printer = PdfPrinter(pdf);
    QVERIFY(PrintLines(*printer, CatalogueLines({{title.toUtf8(), path.toUtf8()}, {"Next", "/next.mkv"}})));

    const Printed printed = ReadBack(pdf);
    QCOMPARE(printed.pages, 1);
    for (const Word& word : printed.words) {
        QVERIFY2(word.box.right() <= printed.paper.width() - 10 + 0.2, qPrintable(word.text));
        QVERIFY2(word.box.left() >= 10 - 0.2, qPrintable(word.text));
    }
    // Each printed row is one line or a part of one: the title at blanks, the path,
    // which has none, anywhere. Nothing is lost and the next entry follows.
    const QStringList rows = Rows(printed, QStringLiteral(" "));
    // Two rows at least for the title, two for the path, and two for the short entry that follows.
    QVERIFY2(rows.size() >= 6, qPrintable(rows.join(QLatin1Char('|'))));
    QCOMPARE(rows.constLast(), QStringLiteral("-------- /next.mkv"));
    QCOMPARE(rows.at(rows.size() - 2), QStringLiteral("Next"));
    // Searching a string list with an expression matches whole strings, hence the trailing ".*".
    // The result is the first row of the path, and so also the number of rows the title takes.
    const qsizetype pathStart = rows.indexOf(QRegularExpression(QStringLiteral("-------- .*")));
    QVERIFY2(pathStart >= 2, qPrintable(rows.join(QLatin1Char('|'))));
    // The title was broken at blanks, so one blank between its rows restores it exactly.
    QCOMPARE(rows.mid(0, pathStart).join(QLatin1Char(' ')), title);
    // The path was broken without regard to blanks, so its rows are joined with nothing between.
    // With 3 title rows, 2 path rows and the 2 of the next entry, pathStart is 3 and 7 - 2 - 3
    // takes 2 rows.
    QString printedPath = rows.mid(pathStart, rows.size() - 2 - pathStart).join(QString());
    QVERIFY2(printedPath.startsWith(QLatin1String("-------- ")), qPrintable(printedPath));
    // Nine characters are skipped: the eight dashes and the blank that stand before the path.
    QCOMPARE(printedPath.mid(9), path);
    QVERIFY2(rows.size() - 2 - pathStart >= 2, "the path goes on over a second row");
}

void BookPrinterTest::printJobIsNamed()
{
    QCOMPARE(BookDocumentName(), QStringLiteral("Flickbin " FLICKBIN_VERSION " Movie Book"));
    const QString pdf = dir_.filePath(QStringLiteral("named.pdf"));
    const auto printer = PdfPrinter(pdf);
    QVERIFY(PrintLines(*printer, {QStringLiteral("A")}));
    QCOMPARE(printer->docName(), QStringLiteral("Flickbin " FLICKBIN_VERSION " Movie Book"));
    // The PDF carries it as its title, as a print queue shows the job's name.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(10000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(
        out.contains(QRegularExpression(QStringLiteral("^Title: +Flickbin " FLICKBIN_VERSION " Movie Book$"),
                                        QRegularExpression::MultilineOption)),
        qPrintable(out));
}

void BookPrinterTest::backgroundPrintsComeOutWholeAndInTurn()
{
    // Installed before the first background print is requested, so that each of them prints to a
    // file the test can read.
    PdfFiles files(dir_);
    QList<QStringList> books;
    for (int book = 0; book < 3; ++book) {
        QStringList lines;
        for (int i = 0; i < 60; ++i) {
            // Each line carries its book's number, so a row that strayed into another book's file
            // would show in the comparison.
            lines.append(QStringLiteral("Book%1 movie%2").arg(book).arg(i));
        }
        books.append(lines);
        PrintInBackground(lines);
    }
    // The list of threads is filled by the printing thread, and the files are complete only when
    // the prints have ended, so neither is looked at before this.
    QVERIFY(WaitForPrints(30000));
    QCOMPARE(files.threads.size(), books.size());
    for (qsizetype book = 0; book < books.size(); ++book) {
        QVERIFY2(files.threads.at(book) != QThread::currentThread(),
                 "the printer is made off the GUI thread");
        // The file number is the order in which printers were asked for. Finding book 0 in file 0
        // and so on shows that the prints kept the order of the requests.
        QCOMPARE(Rows(ReadBack(files.file(book)), QStringLiteral(" ")), books.at(book));
    }
}

// Printing goes through the module beside the program; one that is not there is no
// module, and says which file it looked for.
void BookPrinterTest::printModuleIsFoundOrSaysWhyNot()
{
    QString error;
    const PrintModuleInterface* module = LoadPrintModule(ProgramPrintModulePath(), &error);
    QVERIFY2(module != nullptr, qPrintable(error));
    QCOMPARE(module->interfaceVersion, kPrintModuleInterfaceVersion);
    // A name inside the temporary folder that no test creates, so loading it has to fail.
    const QString missing = dir_.filePath(QStringLiteral("flickbin-print"));
    QVERIFY(LoadPrintModule(missing, &error) == nullptr);
    QVERIFY2(error.contains(missing), qPrintable(error));
}

// Prints asked for just before the end are printed by it, whole, the thread joined; a
// print asked for after it is not even begun.
void BookPrinterTest::endFinishesThePrintsAskedForAndTakesNoMore()
{
    PdfFiles files(dir_);
    const QList<QStringList> books{{QStringLiteral("First")}, {QStringLiteral("Second")}};
    for (const QStringList& lines : books) {
        PrintInBackground(lines);
    }
    EndPrints(0);
    QVERIFY(WaitForPrints(0));
    QCOMPARE(files.threads.size(), books.size());
    for (qsizetype book = 0; book < books.size(); ++book) {
        QCOMPARE(Rows(ReadBack(files.file(book)), QStringLiteral(" ")), books.at(book));
    }
    PrintInBackground({QStringLiteral("Too late")});
    QVERIFY(WaitForPrints(0));
    QCOMPARE(files.threads.size(), books.size());
}

QTEST_MAIN(BookPrinterTest)

#include "test_bookprinter.moc"
