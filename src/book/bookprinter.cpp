// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "book/bookprinter.h"

#include "base/globals.h"
#include "base/lines.h"
#include "base/logging.h"
#include "book/movielist.h"
#include "book/printmodule.h"

#include <QCoreApplication>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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
        std::call_once(
            told, [&] { qCWarning(lcBook, "flickbin: nothing can be printed: %s", qUtf8Printable(error)); });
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
// the print system for the printer, or handing it the document. Painting has no outside
// party, and the print being painted is given longer to be finished.
constexpr auto kEndingWait = std::chrono::seconds(2);
constexpr auto kPaintingWait = std::chrono::seconds(60);

struct PrintJob
{
    PrinterSource* source = nullptr;
    QString modulePath;
    QStringList lines;
};

// Where the print thread is. Anywhere but Idle it is inside Qt's print code, or inside
// the print system, which may never return.
enum class Stage {
    Idle,     // waiting for a print, or done with one
    Asking,   // loading the print module and asking the print system for the printer
    Painting, // between the painter's begin and its last line
    Handing,  // ending the document, which hands it to the print system; the printer's end
};

void EndPrintsAsTheApplicationGoes();

// Puts the end's wait before the clean-ups registered since, such as the print
// support's own, which the first printer made registers.
void WatchTheEnd()
{
    qRemovePostRoutine(EndPrintsAsTheApplicationGoes);
    qAddPostRoutine(EndPrintsAsTheApplicationGoes);
}

// The prints asked for, and the one thread that serves them in turn. It belongs to the
// application object, and the thread is joined before that goes (see EndPrints).
class PrintWorker final : public QObject
{
public:
    explicit PrintWorker(QCoreApplication* application)
        : QObject(application)
    {
        connect(application, &QCoreApplication::aboutToQuit, this, &PrintWorker::stop);
    }
    ~PrintWorker() override;
    PrintWorker(const PrintWorker&) = delete;
    PrintWorker& operator=(const PrintWorker&) = delete;

    // False when the print cannot be taken: the end has come, or no thread is to be had.
    bool add(PrintJob job);
    bool waitForPrints(std::chrono::milliseconds time);
    // Gives the prints their moment as the event loop ends, and drops what is left.
    void stop();
    void end(int status);

private:
    void serve();
    void print(const PrintJob& job);
    // Moves the print on to the next stage. Once the end has left the print behind, the
    // thread is held here for good: back from the print system, it never goes on into
    // Qt's code, whose application object is going, while the process ends around it.
    void enter(Stage next);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<PrintJob> waiting_;
    Stage stage_ = Stage::Idle;
    bool stopped_ = false;    // no print starts any more, and the thread leaves
    bool leftBehind_ = false; // the end gave up on the print: the process is ending
    bool stopping_ = false;   // the GUI thread's own: stop() has begun
    bool ended_ = false;      // the GUI thread's own
    std::thread thread_;
};

// The application object's worker, made by the first print; the GUI thread's own.
PrintWorker* worker = nullptr;

PrintWorker* Worker()
{
    if (worker == nullptr && QCoreApplication::instance() != nullptr) {
        worker = new PrintWorker(QCoreApplication::instance());
        WatchTheEnd();
    }
    return worker;
}

void EndPrintsAsTheApplicationGoes()
{
    // The status given to the end is not known here, and a stuck print must not
    // turn a failed run into a good one.
    if (worker != nullptr) {
        worker->end(EXIT_FAILURE);
    }
}

PrintWorker::~PrintWorker()
{
    end(EXIT_FAILURE);
    worker = nullptr;
}

bool PrintWorker::add(PrintJob job)
{
    const std::lock_guard lock(mutex_);
    if (stopped_) {
        return false;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread(&PrintWorker::serve, this);
        } catch (const std::system_error&) {
            return false; // no thread to be had: a printing fault, skipped silently
        }
    }
    waiting_.push_back(std::move(job));
    changed_.notify_all();
    return true;
}

bool PrintWorker::waitForPrints(std::chrono::milliseconds time)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, time, [this] { return waiting_.empty() && stage_ == Stage::Idle; });
}

void PrintWorker::enter(Stage next)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !leftBehind_; });
    stage_ = next;
    changed_.notify_all();
}

void PrintWorker::serve()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopped_ || !waiting_.empty(); });
        if (stopped_) {
            return;
        }
        const PrintJob job = std::move(waiting_.front());
        waiting_.pop_front();
        stage_ = Stage::Asking;
        lock.unlock();
        print(job);
        enter(Stage::Idle);
        lock.lock();
    }
}

// Every call into the print module or the printer is followed by enter(), so that a
// call that returns after the end has given up on it goes no further.
void PrintWorker::print(const PrintJob& job)
{
    const PrintModuleInterface* module = PrintModule(job.modulePath);
    if (module == nullptr) {
        return;
    }
    module->declinePasswords();
    PrinterHandle printer = job.source->printer();
    enter(Stage::Asking);
    if (printer == nullptr) {
        return;
    }
    // The first printer made loads the print system's client, which sets its own prompt.
    module->declinePasswords();
    WatchTheEnd();
    enter(Stage::Painting);
    {
        QPainter painter;
        if (module->beginDocument(&painter, printer.get(), BookDocumentName())) {
            module->paintLines(&painter, printer.get(), job.lines);
        }
        enter(Stage::Handing);
        if (painter.isActive()) {
            painter.end();
        }
        enter(Stage::Handing);
    }
    printer.reset();
}

// The prints asked for get a moment to end; those not started by then are dropped, one
// being painted is finished and handed over.
void PrintWorker::stop()
{
    if (stopping_) {
        return;
    }
    stopping_ = true;
    // A print stuck in its first call has loaded the print support, which has registered
    // its own clean-up since: the end is put before it again.
    WatchTheEnd();
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kEndingWait, [this] { return waiting_.empty() && stage_ == Stage::Idle; });
    waiting_.clear();
    stopped_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, kPaintingWait, [this] { return stage_ != Stage::Painting; });
    changed_.wait_for(lock, kEndingWait, [this] { return stage_ != Stage::Handing; });
}

// After stop(): a print still inside the print system is left there, and the process
// ends before the application object goes; otherwise the thread is joined.
void PrintWorker::end(int status)
{
    if (ended_) {
        return;
    }
    ended_ = true;
    stop();
    std::unique_lock lock(mutex_);
    if (stage_ != Stage::Idle) {
        leftBehind_ = true;
        lock.unlock();
        // Everything is saved by now; what is written to the standard streams is kept.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    lock.unlock();
    if (thread_.joinable()) {
        thread_.join();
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
    // A printer needs the application object, which owns the thread that prints.
    PrintWorker* const printing = Worker();
    if (printing != nullptr) {
        printing->add({&Printers(), ProgramPrintModulePath(), std::move(lines)});
    }
}

void EndPrints(int status)
{
    if (PrintWorker* const printing = Worker()) {
        printing->end(status);
    }
}

bool WaitForPrints(int milliseconds)
{
    return worker == nullptr || worker->waitForPrints(std::chrono::milliseconds(milliseconds));
}

PrinterSource& Printers()
{
    // Never destroyed: a process ended by exit() from inside the toolkit does not wait
    // for the print thread, which may still be inside.
    static auto* const real = new DefaultPrinterSource;
    PrinterSource* const replacement = printersOverride.load();
    return replacement != nullptr ? *replacement : *real;
}

void SetPrinters(PrinterSource* source)
{
    printersOverride = source;
}
