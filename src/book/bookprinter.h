// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Printing the movie book: two lines per entry on the default printer, one document.

#include "book/printmodule.h"

#include <QString>
#include <QStringList>

#include <memory>

class QPrinter;
struct MovieEntry;

// The printed lines for the entries, in order: the title, then "--------  " and the path.
QStringList CatalogueLines(const QList<MovieEntry>& entries);

// The name of the print job, as print queues show it: "Flickbin <version> Movie Book".
QString BookDocumentName();

// Prints the lines as one document named BookDocumentName(), in the printer's default
// font. Lines start inside the page layout's margins, and never nearer than
// kLeastPrintMarginMm to the paper's edge, where printers clip; a line too long for
// the page wraps onto the next, at a blank where it has one. A new page is begun
// when one is full. No lines still make one, empty, document. A printer that cannot
// be started, or a print module that cannot be loaded, prints nothing; returns false then.
// Call on the GUI thread.
bool PrintLines(QPrinter& printer, const QStringList& lines);

// Prints the lines as PrintLines does, on a thread of its own, so that a print system
// that is slow or never answers holds up neither the windows nor the end of the program.
// The printer is asked of Printers() as it is now, and its printer() is called on that
// thread. One print runs at a time: prints asked for meanwhile wait their turn, in order.
// Nothing is told: a printer that is missing or fails prints nothing, as PrintLines.
// The thread belongs to the application object, and ends with it (see EndPrints).
void PrintInBackground(QStringList lines);

// Ends the background prints, as the program ends: call it on the GUI thread once the
// event loop is over and everything is saved, before the application object goes. As the
// event loop ends (aboutToQuit), the prints asked for get two seconds; those not started
// by then are dropped, one being painted is finished, and its document gets two seconds
// more to be handed over. A print still inside the print system after that is never let
// back into Qt's print code, which needs the application object: the process ends here,
// with `status`, without returning. Otherwise the thread is joined; no print starts after
// that. An application object that goes without this having been called ends the prints
// as it goes, the same way; a stuck print then ends the process with status 1, its own
// status not being known.
void EndPrints(int status);

// Waits until every print asked for has ended, or the time is up; true when none is left.
bool WaitForPrints(int milliseconds);

// A printer with what deletes it: the print module's own function, or a test's.
using PrinterHandle = std::unique_ptr<QPrinter, void (*)(QPrinter*)>;

// Where the movie book prints. The real one is the system's default printer; tests
// install one that prints to a file. Background prints call it on their own thread, and
// a replacement must outlive the prints it was asked for (see WaitForPrints).
class PrinterSource
{
public:
    virtual ~PrinterSource() = default;
    // A printer set up for printing, or a null one when there is none.
    virtual PrinterHandle printer() = 0;
};

PrinterSource& Printers();
// Installs a replacement; nullptr puts the real one back. The caller keeps ownership.
void SetPrinters(PrinterSource* source);
