#include "book/bookprinter.h"

#include "base/globals.h"
#include "base/lines.h"
#include "book/movielist.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>
#include <QTextOption>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <dlfcn.h>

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

// Read by the print thread, set by tests on the GUI thread.
std::atomic<PrinterSource*> printersOverride = nullptr;

// How long the end of the program waits for prints that are not being painted: asking
// the print system for the printer, or handing it the document. Painting, which needs
// the toolkit that the end takes down, is always waited for; it has no outside party.
constexpr auto kEndingWait = std::chrono::seconds(2);
constexpr auto kPaintingWait = std::chrono::seconds(60);

struct PrintJob
{
    PrinterSource* source = nullptr;
    QStringList lines;
};

// The prints asked for, served one at a time by a thread that runs while there are any.
struct PrintQueue
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<PrintJob> waiting;
    bool serving = false;  // a thread is serving the queue (and may be stuck in a print)
    bool painting = false; // its print is between the painter's begin and end
    bool ending = false;   // the application is going: nothing more is painted
};

PrintQueue& Queue()
{
    // Never destroyed: a thread stuck in the print system may outlive every static.
    static auto* const queue = new PrintQueue;
    return *queue;
}

using PasswordPrompt = const char* (*)(const char*, void*, const char*, const char*, void*);

const char* NoPassword(const char* /*prompt*/, void* /*http*/, const char* /*method*/,
                       const char* /*resource*/, void* /*data*/)
{
    return nullptr;
}

// Qt's print support asks for a print server's password in a dialog, on whichever thread
// loaded it; no window may be made off the GUI thread. The print system keeps its
// password prompt per thread, so this thread's is replaced by one that declines: a print
// that needs a password fails, as any other printing fault, silently.
void DeclinePasswordsOnThisThread()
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

// Paints the lines with a painter begun on the printer, page after page.
void PaintLines(QPainter& painter, QPrinter& printer, const QStringList& lines)
{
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
}

void EndPrints();

// Puts the end's wait before the clean-ups registered since, such as the print
// support's own, which the first printer made registers.
void WatchTheEnd()
{
    qRemovePostRoutine(EndPrints);
    qAddPostRoutine(EndPrints);
}

void Print(PrinterSource& source, const QStringList& lines)
{
    DeclinePasswordsOnThisThread();
    const std::unique_ptr<QPrinter> printer = source.printer();
    if (printer == nullptr) {
        return;
    }
    // The first printer made loads the print support, which sets its own prompt.
    DeclinePasswordsOnThisThread();
    PrintQueue& queue = Queue();
    {
        const std::lock_guard lock(queue.mutex);
        if (queue.ending) {
            return;
        }
        WatchTheEnd();
        queue.painting = true;
    }
    printer->setDocName(BookDocumentName());
    QPainter painter;
    if (painter.begin(printer.get())) {
        PaintLines(painter, *printer, lines);
    }
    {
        const std::lock_guard lock(queue.mutex);
        queue.painting = false;
    }
    queue.changed.notify_all();
    if (painter.isActive()) {
        painter.end();
    }
}

void ServeQueue()
{
    PrintQueue& queue = Queue();
    std::unique_lock lock(queue.mutex);
    while (!queue.waiting.empty()) {
        const PrintJob job = std::move(queue.waiting.front());
        queue.waiting.pop_front();
        lock.unlock();
        Print(*job.source, job.lines);
        lock.lock();
    }
    queue.serving = false;
    queue.changed.notify_all();
}

// Runs as the application object goes, the windows gone and the settings saved. The
// prints asked for get a moment to end; those not started by then are dropped, one being
// painted is waited for, and one stuck in the print system is left to itself: it holds
// nothing that the end needs, and the process ends around it.
void EndPrints()
{
    PrintQueue& queue = Queue();
    std::unique_lock lock(queue.mutex);
    queue.changed.wait_for(lock, kEndingWait, [&] { return !queue.serving && queue.waiting.empty(); });
    queue.waiting.clear();
    queue.ending = true;
    if (queue.painting) {
        queue.changed.wait_for(lock, kPaintingWait, [&] { return !queue.painting; });
        // Then the document is ended, which writes it out, and handed over.
        queue.changed.wait_for(lock, kEndingWait, [&] { return !queue.serving; });
    }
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
    PaintLines(painter, printer, lines);
    // Ending the painter ends the document and sends it to the printer.
    return painter.end();
}

void PrintInBackground(QStringList lines)
{
    // A printer needs the application object, and its end waits for the prints.
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    PrintQueue& queue = Queue();
    const std::lock_guard lock(queue.mutex);
    if (queue.ending) {
        return;
    }
    queue.waiting.push_back({&Printers(), std::move(lines)});
    WatchTheEnd();
    if (queue.serving) {
        return;
    }
    try {
        // Detached: it holds nothing but its job and the queue, which is never destroyed.
        std::thread(ServeQueue).detach();
        queue.serving = true;
    } catch (const std::system_error&) {
        queue.waiting.clear(); // no thread to be had: a printing fault, skipped silently
    }
}

bool WaitForPrints(int milliseconds)
{
    PrintQueue& queue = Queue();
    std::unique_lock lock(queue.mutex);
    return queue.changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [&] { return !queue.serving && queue.waiting.empty(); });
}

PrinterSource& Printers()
{
    // Never destroyed, as a print thread left stuck in it at the end may still be inside.
    static auto* const real = new DefaultPrinterSource;
    PrinterSource* const replacement = printersOverride.load();
    return replacement != nullptr ? *replacement : *real;
}

void SetPrinters(PrinterSource* source)
{
    printersOverride = source;
}
