#pragma once

// Printing the movie book: two lines per entry on the default printer, one document.

#include <QString>
#include <QStringList>

#include <memory>

class QPrinter;
struct MovieEntry;

// The printed lines for the entries, in order: the title, then "--------  " and the path.
QStringList CatalogueLines(const QList<MovieEntry>& entries);

// The name of the print job, as print queues show it: "Flickbin 1.40 Movie Book".
QString BookDocumentName();

// Prints the lines as one document named BookDocumentName(), in the printer's default
// font. Lines start inside the page layout's margins, and never nearer than
// kLeastPrintMarginMm to the paper's edge, where printers clip; a line too long for
// the page wraps onto the next, at a blank where it has one. A new page is begun
// when one is full. No lines still make one, empty, document. A printer that cannot
// be started prints nothing; returns false then.
bool PrintLines(QPrinter& printer, const QStringList& lines);

inline constexpr double kLeastPrintMarginMm = 10.0;

// Where the movie book prints. The real one is the system's default printer; tests
// install one that prints to a file.
class PrinterSource
{
public:
    virtual ~PrinterSource() = default;
    // A printer set up for printing, or nullptr when there is none.
    virtual std::unique_ptr<QPrinter> printer() = 0;
};

PrinterSource& Printers();
// Installs a replacement; nullptr puts the real one back. The caller keeps ownership.
void SetPrinters(PrinterSource* source);
