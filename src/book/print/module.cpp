// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The print module's one way in: the printer, and the painting of lines on it.

#include "book/printmodule.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>
#include <QTextOption>

#include <dlfcn.h>

namespace {

QPrinter* DefaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        return nullptr;
    }
    return new QPrinter(info, QPrinter::HighResolution);
}

void DeletePrinter(QPrinter* printer)
{
    delete printer;
}

bool BeginDocument(QPainter* painter, QPrinter* printer, const QString& name)
{
    printer->setDocName(name);
    return painter->begin(printer);
}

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

void PaintLines(QPainter* painter, QPrinter* printer, const QStringList& lines)
{
    const QRectF area = PrintArea(*printer);
    const qreal lineSpacing = QFontMetricsF(painter->font(), printer).lineSpacing();
    qreal top = 0;
    // Prints one row below the last, on a new page when this one is full.
    const auto printRow = [&](const QTextLine& row) {
        if (top > 0 && top + lineSpacing > area.height()) {
            if (!printer->newPage()) {
                return false;
            }
            top = 0;
        }
        row.draw(painter, QPointF(area.left(), area.top() + top - row.y()));
        top += lineSpacing;
        return true;
    };
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    bool printing = true;
    for (const QString& line : lines) {
        QTextLayout layout(line, painter->font(), printer);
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
}

using PasswordPrompt = const char* (*)(const char*, void*, const char*, const char*, void*);

const char* NoPassword(const char* /*prompt*/, void* /*http*/, const char* /*method*/,
                       const char* /*resource*/, void* /*data*/)
{
    return nullptr;
}

// The print system keeps its password prompt per thread: this thread's is replaced.
void DeclinePasswords()
{
    void* cups = ::dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (cups == nullptr) {
        return; // not loaded yet, or printing goes through another system
    }
    using SetPrompt = void (*)(PasswordPrompt, void*);
    if (const auto setPrompt = reinterpret_cast<SetPrompt>(::dlsym(cups, "cupsSetPasswordCB2"))) {
        setPrompt(NoPassword, nullptr);
    }
    ::dlclose(cups);
}

constexpr PrintModuleInterface kModule{kPrintModuleInterfaceVersion,
                                       &DefaultPrinter,
                                       &DeletePrinter,
                                       &BeginDocument,
                                       &PaintLines,
                                       &DeclinePasswords};

} // namespace

extern "C" Q_DECL_EXPORT const PrintModuleInterface* flickbin_print_module()
{
    return &kModule;
}
