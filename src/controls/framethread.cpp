// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/framethread.h"

#include "controls/videoengine.h"
#include "controls/x11frames.h"

#include <QRegion>
#include <QTransform>

#include <cstdlib>
#include <utility>

namespace {

// The image takes over the aligned memory: its cleanup function frees it when the last QImage
// sharing the data goes. A failed allocation gives a null image, which bufferFor passes on as no
// buffer.
QImage MakeAlignedImage(QSize size)
{
    const qsizetype stride = FrameRowBytes(size.width());
    const auto bytes = static_cast<std::size_t>(stride * size.height());
    // Rows of a multiple of the alignment: so is the whole, as aligned_alloc asks.
    void* data = std::aligned_alloc(static_cast<std::size_t>(kFrameRowAlignment), bytes);
    if (data == nullptr) {
        return {};
    }
    QImage image(
        static_cast<uchar*>(data), size.width(), size.height(), stride, QImage::Format_RGB32,
        [](void* memory) { std::free(memory); }, data);
    // aligned_alloc leaves the memory uninitialised.
    image.fill(Qt::black);
    return image;
}

// Cuts the picture out of the surface and returns what is left: a 100x80 surface with a 100x60
// picture at (0, 10) gives two bands of 100x10, above and below it.
std::vector<QRect> Beside(const FramePlace& place)
{
    std::vector<QRect> bands;
    for (const QRect& band : QRegion(QRect(QPoint(), place.surface)).subtracted(place.picture)) {
        bands.push_back(band);
    }
    return bands;
}

} // namespace

// thread_ is declared last in the class, so the other members are constructed before run() can
// touch them. A member added after it would break that.
FrameThread::FrameThread(std::function<void()> shown)
    : shown_(std::move(shown))
    , thread_([this] { run(); })
{
}

FrameThread::~FrameThread()
{
    {
        // Set under the lock, so the thread cannot miss it between testing its condition and going
        // to sleep.
        const std::lock_guard lock(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FrameThread::setEngine(VideoEngine* engine)
{
    std::unique_lock lock(lock_);
    // run() drops the lock while it calls the engine and marks that time with inEngine_, so
    // holding the lock alone does not mean the old engine is out of use.
    changed_.wait(lock, [this] { return !inEngine_; });
    engine_ = engine;
    // Whatever it has waiting is taken.
    frameWaiting_ = engine != nullptr;
    changed_.notify_all();
}

bool FrameThread::showOnX11Window(quint32 window)
{
    // Opened before the lock is taken, so that connecting does not hold up the thread; later calls
    // keep the first connection and change only the window.
    std::unique_ptr<X11Frames> frames = x11_ == nullptr ? X11Frames::open(window) : nullptr;
    const std::lock_guard lock(lock_);
    if (frames != nullptr) {
        x11_ = std::move(frames);
    }
    if (x11_ == nullptr) {
        return false;
    }
    x11Window_ = window;
    showAgain_ = true;
    changed_.notify_all();
    return true;
}

void FrameThread::setPlace(const FramePlace& place)
{
    const std::lock_guard lock(lock_);
    // An unchanged place costs no new rendering.
    if (place == place_) {
        return;
    }
    place_ = place;
    renderAgain_ = true;
    changed_.notify_all();
}

void FrameThread::wake()
{
    const std::lock_guard lock(lock_);
    frameWaiting_ = true;
    changed_.notify_all();
}

void FrameThread::renderAgain()
{
    const std::lock_guard lock(lock_);
    renderAgain_ = true;
    changed_.notify_all();
}

void FrameThread::showAgain()
{
    const std::lock_guard lock(lock_);
    showAgain_ = true;
    changed_.notify_all();
}

void FrameThread::clear()
{
    const std::lock_guard lock(lock_);
    // A frame being rendered at this moment carries the old number, and run() drops it when it
    // comes back.
    ++generation_;
    picture_ = QImage();
    showAgain_ = x11_ != nullptr;
    changed_.notify_all();
}

QImage FrameThread::picture() const
{
    const std::lock_guard lock(lock_);
    return picture_;
}

bool FrameThread::hasPicture() const
{
    const std::lock_guard lock(lock_);
    return !picture_.isNull();
}

QImage* FrameThread::bufferFor(QSize size, X11Frames* x11)
{
    // One that nobody else holds: the picture shown and one the GUI thread paints from
    // are left alone.
    QImage* free = nullptr;
    for (QImage& buffer : buffers_) {
        // Detached means that no other QImage shares the data. An unturned picture_ shares its
        // buffer, while a turned one is a copy and leaves the buffer free.
        if (buffer.isNull() || buffer.isDetached()) {
            const bool fits = buffer.size() == size && (x11 == nullptr || x11->holds(buffer));
            if (fits) {
                return &buffer;
            }
            // The first free buffer is kept in reserve while the search goes on for one that
            // already fits.
            free = free != nullptr ? free : &buffer;
        }
    }
    if (free == nullptr) {
        return nullptr;
    }
    if (x11 != nullptr) {
        x11->release(*free);
    }
    // Memory the X server shares where it can; the engine renders into it, the server
    // copies from it.
    *free = x11 != nullptr ? x11->makeImage(size) : QImage();
    if (free->isNull()) {
        *free = MakeAlignedImage(size);
    }
    return free->isNull() ? nullptr : free;
}

void FrameThread::run()
{
    std::unique_lock lock(lock_);
    FramePlace shownAt;
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || frameWaiting_ || renderAgain_ || showAgain_; });
        if (stopping_) {
            return;
        }
        // The flags are cleared before the work starts: several wakes become one pass, and a
        // request made during the work brings another.
        const bool newFrame = std::exchange(frameWaiting_, false);
        const bool again = std::exchange(renderAgain_, false);
        const bool showAgain = std::exchange(showAgain_, false);
        const FramePlace place = place_;
        const quint64 generation = generation_;
        VideoEngine* engine = engine_;
        X11Frames* x11 = x11_.get();
        const quint32 window = x11Window_;
        inEngine_ = engine != nullptr;
        lock.unlock();

        // The engine renders the picture unturned; it is turned here.
        const QSize unturned =
            place.rotation % 180 == 0 ? place.picture.size() : place.picture.size().transposed();
        // A picture 1080 wide and 1920 high at 90 degrees is rendered as 1920x1080. The buffer
        // stays null for an empty place or when all are held.
        QImage* buffer = (newFrame || again) && !unturned.isEmpty() ? bufferFor(unturned, x11) : nullptr;
        bool rendered = false;
        if (engine != nullptr) {
            if (newFrame) {
                // Called even without a buffer, so that the engine can still count the waiting
                // frame as taken.
                rendered = engine->takeFrame(buffer);
            }
            if (!rendered && again && buffer != nullptr) {
                rendered = engine->render(*buffer);
            }
        }

        lock.lock();
        inEngine_ = false;
        changed_.notify_all();
        if (rendered && generation == generation_) {
            if (place.rotation == 0) {
                // Set before the image is shared: on picture_ afterwards it could detach, copying
                // the pixels out of the buffer.
                buffer->setDevicePixelRatio(place.pixelRatio);
                picture_ = *buffer;
            } else {
                picture_ = buffer->transformed(QTransform().rotate(place.rotation));
                picture_.setDevicePixelRatio(place.pixelRatio);
            }
        } else {
            rendered = false;
        }
        if (x11 == nullptr || (!rendered && !showAgain)) {
            if (rendered) {
                // The callback runs unlocked, since picture() and the setters take this same
                // non-recursive lock.
                lock.unlock();
                shown_();
                lock.lock();
            }
            continue;
        }
        // This copy holds the pixels while the lock is off, even if clear() empties picture_
        // meanwhile.
        const QImage shown = picture_;
        lock.unlock();
        // Black beside the picture when it has moved, or the window was uncovered; the
        // server paints nothing of its own there.
        const bool beside = showAgain || !(place == shownAt);
        std::vector<QRect> black = beside ? Beside(place) : std::vector<QRect>();
        // After clear() there is no picture to put, so the whole surface is blackened.
        if (shown.isNull()) {
            black = {QRect(QPoint(), place.surface)};
        }
        x11->put(window, shown, place.picture.topLeft(), black);
        // Updated only after a put, so a move that showed nothing still gets its black bands next
        // time.
        shownAt = place;
        if (rendered) {
            shown_();
        }
        lock.lock();
    }
}
