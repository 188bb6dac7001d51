#include "book/bookprinter.h"

#include "app/globals.h"
#include "app/lines.h"
#include "book/movielist.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>
#include <QTextOption>

namespace {

class DefaultPrinterSource final : public PrinterSource
{
public:
    std::unique_ptr<QPrinter> printer() override
    {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            return nullptr;
        }
        return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
};

PrinterSource* printersOverride = nullptr;

// Where lines go, in the painter's device pixels: the page layout's paint rectangle,
// narrowed where a margin is below the least one.
QRectF PrintArea(const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    // The painter's origin is the corner of the paint rectangle, or of the paper on a
    // full-page printer.
    const QMarginsF origin = printer.fullPage() ? QMarginsF() : margins;
    const auto inset = [&](qreal margin, qreal at) {
        return (qMax(margin, kLeastPrintMarginMm) - at) * printer.resolution() / 25.4;
    };
    const QRectF painted(QPointF(0, 0), QSizeF(printer.width(), printer.height()));
    return painted.adjusted(inset(margins.left(), origin.left()), inset(margins.top(), origin.top()),
                            -inset(margins.right(), origin.right()),
                            -inset(margins.bottom(), origin.bottom()));
}

} // namespace

QStringList CatalogueLines(const QList<MovieEntry>& entries)
{
    QStringList lines;
    lines.reserve(entries.size() * 2);
    for (const MovieEntry& entry : entries) {
        lines.append(DisplayText(entry.title));
        lines.append(QStringLiteral("--------  ") + DisplayText(entry.path));
    }
    return lines;
}

QString BookDocumentName()
{
    return gAppTitle + QStringLiteral(" Movie Book");
}

bool PrintLines(QPrinter& printer, const QStringList& lines)
{
    printer.setDocName(BookDocumentName());
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    const QRectF area = PrintArea(printer);
    const qreal lineSpacing = QFontMetricsF(painter.font(), &printer).lineSpacing();
    qreal top = 0;
    // Prints one row below the last, on a new page when this one is full.
    const auto printRow = [&](const QTextLine& row) {
        if (top > 0 && top + lineSpacing > area.height()) {
            if (!printer.newPage()) {
                return false;
            }
            top = 0;
        }
        row.draw(&painter, QPointF(area.left(), area.top() + top - row.y()));
        top += lineSpacing;
        return true;
    };
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    bool printing = true;
    for (const QString& line : lines) {
        QTextLayout layout(line, painter.font(), &printer);
        layout.setTextOption(wrapping);
        layout.beginLayout();
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            row.setLineWidth(area.width());
        }
        layout.endLayout();
        for (int i = 0; printing && i < layout.lineCount(); ++i) {
            printing = printRow(layout.lineAt(i));
        }
        if (!printing) {
            break;
        }
    }
    // Ending the painter ends the document and sends it to the printer.
    return painter.end();
}

PrinterSource& Printers()
{
    static DefaultPrinterSource real;
    return printersOverride != nullptr ? *printersOverride : real;
}

void SetPrinters(PrinterSource* source)
{
    printersOverride = source;
}
