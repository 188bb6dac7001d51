// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The print module: the one part of the program that uses Qt's print support. It is a
// library of its own beside the executable, loaded by the first print, so that no start
// of the program waits for the print support and its libraries.

#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;

// Lines are never printed nearer than this to the paper's edge, where printers clip.
inline constexpr double kLeastPrintMarginMm = 10.0;

inline constexpr int kPrintModuleInterfaceVersion = 1;
// The module's one exported function, which returns its interface.
inline constexpr char kPrintModuleEntry[] = "flickbin_print_module";

struct PrintModuleInterface
{
    int interfaceVersion;
    // The system's default printer, set up for printing; nullptr when there is none.
    QPrinter* (*defaultPrinter)();
    void (*deletePrinter)(QPrinter* printer);
    // Names the document and begins the painter on the printer; false when the printer
    // cannot be started.
    bool (*beginDocument)(QPainter* painter, QPrinter* printer, const QString& name);
    // Paints the lines with the begun painter, page after page (see PrintLines).
    void (*paintLines)(QPainter* painter, QPrinter* printer, const QStringList& lines);
    // Makes the print system decline, on this thread, to ask for a print server's
    // password: the print support would ask in a window, which no thread but the GUI
    // thread may make. A print that needs a password then fails, silently.
    void (*declinePasswords)();
};

// The module in the file at `path`, loaded and kept loaded; nullptr, with *error, when
// it cannot be loaded or offers another interface version. Safe on any thread.
const PrintModuleInterface* LoadPrintModule(const QString& path, QString* error);

// The program's own module, beside the executable. Call on the GUI thread.
QString ProgramPrintModulePath();
