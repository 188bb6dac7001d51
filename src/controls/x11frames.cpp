// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/x11frames.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kFrameDepth = 24;

struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using Freed = std::unique_ptr<Reply, FreeReply>;

// The window's depth, and whether its pixels take 32 bits, red in the third byte: the
// layout of the frames' BGR0 bytes.
bool TakesFrameBytes(xcb_connection_t* connection, uint32_t window)
{
    const Freed<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (geometry == nullptr || geometry->depth != kFrameDepth) {
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return false;
    }
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0;
         xcb_format_next(&formats)) {
        if (formats.data->depth == kFrameDepth) {
            return formats.data->bits_per_pixel == 32;
        }
    }
    return false;
}

} // namespace

qsizetype FrameRowBytes(int width)
{
    return (static_cast<qsizetype>(width) * 4 + kFrameRowAlignment - 1) / kFrameRowAlignment *
           kFrameRowAlignment;
}

std::unique_ptr<X11Frames> X11Frames::open(uint32_t window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const Freed<xcb_shm_query_version_reply_t> shm(
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
    if (shm == nullptr || !TakesFrameBytes(connection, window)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const uint32_t gc = xcb_generate_id(connection);
    const uint32_t noExposures = 0;
    xcb_create_gc(connection, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    std::unique_ptr<X11Frames> frames(new X11Frames(connection, gc));
    // A server that cannot reach this program's memory (another machine's) says so here.
    if (frames->makeImage(QSize(16, 16)).isNull()) {
        return nullptr;
    }
    return frames;
}

X11Frames::X11Frames(xcb_connection_t* connection, uint32_t gc)
    : connection_(connection)
    , gc_(gc)
{
}

X11Frames::~X11Frames()
{
    // Closing the connection lets the server go of every segment; each image lets go of
    // its own memory.
    xcb_disconnect(connection_);
}

QImage X11Frames::makeImage(QSize size)
{
    const qsizetype stride = FrameRowBytes(size.width());
    const qsizetype bytes = stride * size.height();
    if (size.isEmpty() || stride / 4 > 0xffff || size.height() > 0xffff) {
        return {};
    }
    const int id = shmget(IPC_PRIVATE, static_cast<size_t>(bytes), IPC_CREAT | 0600);
    if (id < 0) {
        return {};
    }
    void* memory = shmat(id, nullptr, 0);
    // shmat's failure is the address -1.
    if (memory == reinterpret_cast<void*>(-1)) { // NOLINT(performance-no-int-to-ptr)
        shmctl(id, IPC_RMID, nullptr);
        return {};
    }
    const uint32_t segment = xcb_generate_id(connection_);
    xcb_generic_error_t* error = xcb_request_check(
        connection_, xcb_shm_attach_checked(connection_, segment, static_cast<uint32_t>(id), 1));
    // Marked for removal now: the memory goes once both sides have let go of it, even
    // if this program ends abruptly.
    shmctl(id, IPC_RMID, nullptr);
    if (error != nullptr) {
        std::free(error);
        shmdt(memory);
        return {};
    }
    segments_.push_back({segment, static_cast<const uchar*>(memory), bytes});
    QImage image(
        static_cast<uchar*>(memory), size.width(), size.height(), stride, QImage::Format_RGB32,
        [](void* attached) { shmdt(attached); }, memory);
    image.fill(Qt::black);
    return image;
}

void X11Frames::release(const QImage& image)
{
    const Segment* segment = segmentOf(image);
    if (segment == nullptr) {
        return;
    }
    xcb_shm_detach(connection_, segment->id);
    xcb_flush(connection_);
    segments_.erase(segments_.begin() + (segment - segments_.data()));
}

const X11Frames::Segment* X11Frames::segmentOf(const QImage& image) const
{
    const uchar* bits = image.constBits();
    const auto found = std::find_if(segments_.begin(), segments_.end(), [bits](const Segment& segment) {
        return bits >= segment.memory && bits < segment.memory + segment.bytes;
    });
    return found != segments_.end() ? &*found : nullptr;
}

bool X11Frames::put(uint32_t window, const QImage& image, QPoint at, const std::vector<QRect>& black)
{
    if (!black.empty()) {
        std::vector<xcb_rectangle_t> rectangles;
        rectangles.reserve(black.size());
        for (const QRect& band : black) {
            rectangles.push_back({static_cast<int16_t>(band.x()), static_cast<int16_t>(band.y()),
                                  static_cast<uint16_t>(band.width()), static_cast<uint16_t>(band.height())});
        }
        const uint32_t blackPixel = 0;
        xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, &blackPixel);
        xcb_poly_fill_rectangle(connection_, window, gc_, static_cast<uint32_t>(rectangles.size()),
                                rectangles.data());
    }
    const QImage* shown = &image;
    const Segment* segment = segmentOf(image);
    if (segment == nullptr && !image.isNull()) {
        // A picture of memory of its own (turned upright) is copied where the server
        // reads.
        if (staging_.size() != image.size()) {
            release(staging_);
            staging_ = makeImage(image.size());
        }
        segment = segmentOf(staging_);
        if (segment == nullptr) {
            return false;
        }
        for (int row = 0; row < image.height(); ++row) {
            std::memcpy(staging_.scanLine(row), image.constScanLine(row),
                        static_cast<size_t>(image.width()) * 4);
        }
        shown = &staging_;
    }
    if (segment != nullptr) {
        const auto offset = static_cast<uint32_t>(shown->constBits() - segment->memory);
        xcb_shm_put_image(connection_, window, gc_, static_cast<uint16_t>(shown->bytesPerLine() / 4),
                          static_cast<uint16_t>(shown->height()), 0, 0, static_cast<uint16_t>(shown->width()),
                          static_cast<uint16_t>(shown->height()), static_cast<int16_t>(at.x()),
                          static_cast<int16_t>(at.y()), kFrameDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                          segment->id, offset);
    }
    // A round trip: the server has copied the picture once it answers.
    const Freed<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // Nothing is asked to be told; what comes is an error, say of a window that went
    // just before the put.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        std::free(event);
    }
    return focus != nullptr && xcb_connection_has_error(connection_) == 0;
}
