#include "book/bookprinter.h"

#include "app/lines.h"
#include "book/movielist.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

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

bool PrintLines(QPrinter& printer, const QStringList& lines)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    const QFontMetrics metrics = painter.fontMetrics();
    const int pageHeight = painter.viewport().height();
    const int pageWidth = painter.viewport().width();
    int top = 0;
    for (const QString& line : lines) {
        if (top > 0 && top + metrics.height() > pageHeight) {
            if (!printer.newPage()) {
                break;
            }
            top = 0;
        }
        painter.drawText(QRect(0, top, pageWidth, metrics.height()), Qt::AlignLeft | Qt::TextSingleLine,
                         line);
        top += metrics.lineSpacing();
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
