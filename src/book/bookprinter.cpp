#include "book/bookprinter.h"

#include "base/globals.h"
#include "base/lines.h"
#include "book/movielist.h"
#include "book/printmodule.h"

#include <QCoreApplication>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// The print module, loaded by the first print on the thread that prints; nullptr, said
// once on the standard error, when it cannot be.
const PrintModuleInterface* PrintModule(const QString& path)
{
    QString error;
    const PrintModuleInterface* module = LoadPrintModule(path, &error);
    static std::once_flag told;
    if (module == nullptr) {
        std::call_once(told,
                       [&] { qWarning("flickbin: nothing can be printed: %s", qUtf8Printable(error)); });
    }
    return module;
}

class DefaultPrinterSource final : public PrinterSource
{
public:
    // Made on the GUI thread, where the program's folder is known.
    DefaultPrinterSource()
        : modulePath_(ProgramPrintModulePath())
    {
    }

    PrinterHandle printer() override
    {
        const PrintModuleInterface* module = PrintModule(modulePath_);
        if (module == nullptr) {
            return {nullptr, nullptr};
        }
        return {module->defaultPrinter(), module->deletePrinter};
    }

private:
    const QString modulePath_;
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
    QString modulePath;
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

void EndPrints();

// Puts the end's wait before the clean-ups registered since, such as the print
// support's own, which the first printer made registers.
void WatchTheEnd()
{
    qRemovePostRoutine(EndPrints);
    qAddPostRoutine(EndPrints);
}

void Print(PrinterSource& source, const QString& modulePath, const QStringList& lines)
{
    const PrintModuleInterface* module = PrintModule(modulePath);
    if (module == nullptr) {
        return;
    }
    module->declinePasswords();
    const PrinterHandle printer = source.printer();
    if (printer == nullptr) {
        return;
    }
    // The first printer made loads the print system's client, which sets its own prompt.
    module->declinePasswords();
    PrintQueue& queue = Queue();
    {
        const std::lock_guard lock(queue.mutex);
        if (queue.ending) {
            return;
        }
        WatchTheEnd();
        queue.painting = true;
    }
    QPainter painter;
    if (module->beginDocument(&painter, printer.get(), BookDocumentName())) {
        module->paintLines(&painter, printer.get(), lines);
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
        Print(*job.source, job.modulePath, job.lines);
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
    const PrintModuleInterface* module = PrintModule(ProgramPrintModulePath());
    QPainter painter;
    if (module == nullptr || !module->beginDocument(&painter, &printer, BookDocumentName())) {
        return false;
    }
    module->paintLines(&painter, &printer, lines);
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
    queue.waiting.push_back({&Printers(), ProgramPrintModulePath(), std::move(lines)});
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
