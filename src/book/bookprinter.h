#pragma once

// Printing the movie book: two lines per entry on the default printer, one document.

#include <QStringList>

#include <memory>

class QPrinter;
struct MovieEntry;

// The printed lines for the entries, in order: the title, then "--------  " and the path.
QStringList CatalogueLines(const QList<MovieEntry>& entries);

// Prints the lines as one document in the printer's default font and margins, going
// on to a new page when one is full. No lines still make one, empty, document. A
// printer that cannot be started prints nothing; returns false then.
bool PrintLines(QPrinter& printer, const QStringList& lines);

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
