// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/xwatch.h"

#include "support/benchsupport.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace bench {

namespace {

// The DAMAGE extension spoken directly (its client library is not part of the build):
// QueryVersion (0) and Create (1), and its one event, DamageNotify.
xcb_extension_t gDamageExtension = {"DAMAGE", 0};
constexpr std::uint8_t kDamageQueryVersion = 0;
constexpr std::uint8_t kDamageCreate = 1;
// At this level the server sends an event for each rectangle drawn, so the damage never has to be
// subtracted before the next report comes.
constexpr std::uint8_t kReportRawRectangles = 0;

// Sent byte for byte as it lies in memory, so field order and sizes must stay those of the
// protocol: 12 bytes here, 16 for the Create request.
struct DamageQueryVersionRequest
{
    std::uint8_t majorOpcode;
    std::uint8_t minorOpcode;
    std::uint16_t length;
    std::uint32_t clientMajor;
    std::uint32_t clientMinor;
};

struct DamageCreateRequest
{
    std::uint8_t majorOpcode;
    std::uint8_t minorOpcode;
    std::uint16_t length;
    std::uint32_t damage;
    std::uint32_t drawable;
    std::uint8_t level;
    std::uint8_t pad[3];
};

// Laid over the 32 bytes of a generic event. The x, y, width and height are the drawn area
// relative to the drawable; the geometry fields are the drawable's own.
struct DamageNotifyEvent
{
    std::uint8_t responseType;
    std::uint8_t level;
    std::uint16_t sequence;
    std::uint32_t drawable;
    std::uint32_t damage;
    std::uint32_t timestamp;
    std::int16_t x, y;
    std::uint16_t width, height;
    std::int16_t geometryX, geometryY;
    std::uint16_t geometryWidth, geometryHeight;
};

// Sends one DAMAGE request and returns its sequence number, which serves as the cookie to wait for
// a reply with. xcb writes the major opcode, minor opcode and length into the request itself, so
// callers leave those three at 0.
template <typename Request>
unsigned int Send(xcb_connection_t* connection, Request& request, std::uint8_t opcode, bool isVoid)
{
    // xcb_send_request wants two free slots before the request's own parts.
    iovec parts[4] = {};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    xcb_protocol_request_t protocol = {1, &gDamageExtension, opcode,
                                       isVoid ? std::uint8_t(1) : std::uint8_t(0)};
    return xcb_send_request(connection, isVoid ? 0 : XCB_REQUEST_CHECKED, parts + 2, &protocol);
}

struct FreeDeleter
{
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The next event; nothing once the deadline has passed or the server is gone.
xcb_generic_event_t* NextEvent(xcb_connection_t* connection, double deadlineMs)
{
    for (;;) {
        // The queue is asked before the socket is polled: xcb may already have read an event from
        // the socket, and poll would then sleep although one is waiting.
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            return event;
        }
        if (xcb_connection_has_error(connection) != 0) {
            return nullptr;
        }
        const double left = deadlineMs - NowMs();
        if (left <= 0) {
            return nullptr;
        }
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        // Rounded up, so that a rest of 0.4 ms sleeps for 1 ms instead of spinning with a timeout
        // of 0. An early wake-up only leads to another turn of the loop.
        poll(&descriptor, 1, static_cast<int>(left) + 1);
    }
}

} // namespace

// Connects, agrees on DAMAGE and subscribes to the root window. An early return leaves
// damageEvent_ at -1, by which connected() tells that the watcher cannot be used.
XWatcher::XWatcher(const QString& display)
{
    int screenNumber = 0;
    connection_ = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    // xcb_connect returns a connection object even when it fails, and that object has to be
    // released too.
    if (xcb_connection_has_error(connection_) != 0) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // The display name may pick a screen: ":5.1" gives number 1, so the iterator moves on once
    // from the first screen.
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    root_ = screens.data->root;

    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &gDamageExtension);
    if (extension == nullptr || extension->present == 0) {
        return;
    }
    DamageQueryVersionRequest version{0, 0, 0, 1, 1};
    const unsigned int cookie = Send(connection_, version, kDamageQueryVersion, false);
    xcb_generic_error_t* error = nullptr;
    Reply<void> reply(xcb_wait_for_reply(connection_, cookie, &error));
    std::free(error);
    if (!reply) {
        return;
    }
    // Damage on the root window covers drawing in the windows below it as well, with the
    // rectangles in root coordinates, which waitForFirstPaint relies on.
    DamageCreateRequest create{0, 0, 0, xcb_generate_id(connection_), root_, kReportRawRectangles, {}};
    Send(connection_, create, kDamageCreate, true);

    // Map and configure events of the root's direct children come through this mask; without it no
    // window would ever be noticed.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    // Event numbers of extensions are given out by the server, so this one is known only at run
    // time. It is set last, once the whole setup has been gone through.
    damageEvent_ = extension->first_event;
}

XWatcher::~XWatcher()
{
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
}

void XWatcher::drain()
{
    // A round trip: everything the server sent before it is now in the queue.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        std::free(event);
    }
}

std::uint32_t XWatcher::atom(const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    // 0 is no valid atom, so it can stand for a failed request; windowPid then asks again on its
    // next call.
    return reply ? reply->atom : 0;
}

pid_t XWatcher::windowPid(std::uint32_t window)
{
    // Atoms are the server's: each watcher asks its own.
    if (netWmPid_ == 0) {
        netWmPid_ = atom("_NET_WM_PID");
    }
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, netWmPid_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // A window without the property gives a length of 0, and so -1 here, which matches no real
    // process.
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) {
        return -1;
    }
    return static_cast<pid_t>(*static_cast<std::uint32_t*>(xcb_get_property_value(reply.get())));
}

// Goes through the events in order: the first fitting map event chooses the window, configure
// events keep its rectangle up to date, and the first damage that touches it ends the wait. Damage
// before the window is chosen is ignored. The deadline covers the whole wait, not each event.
std::optional<XWatcher::Paint> XWatcher::waitForFirstPaint(pid_t pid, double deadlineMs)
{
    Paint paint;
    int x = 0;
    int y = 0;
    for (;;) {
        xcb_generic_event_t* raw = NextEvent(connection_, deadlineMs);
        if (raw == nullptr) {
            return std::nullopt;
        }
        std::unique_ptr<xcb_generic_event_t, FreeDeleter> event(raw);
        // Taken before the requests below, so that their round trips do not count towards the
        // measured times.
        const double at = NowMs();
        // The top bit only marks events sent by another client; the type is in the lower seven.
        const int type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY && paint.window == 0) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(raw);
            // Override-redirect windows, such as menus and tooltips, are passed over. A pid of 0
            // or less accepts any process and skips the property lookup.
            if (map->override_redirect == 0 && map->event == root_ &&
                (pid <= 0 || windowPid(map->window) == pid)) {
                Reply<xcb_get_geometry_reply_t> geometry(
                    xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, map->window), nullptr));
                // If the window has gone again by now, paint.window stays 0 and a later map event
                // can still be chosen.
                if (geometry) {
                    paint.window = map->window;
                    paint.mappedMs = at;
                    x = geometry->x;
                    y = geometry->y;
                    paint.width = geometry->width;
                    paint.height = geometry->height;
                }
            }
        } else if (type == XCB_CONFIGURE_NOTIFY && paint.window != 0) {
            // The geometry read at mapping may be outdated by the time of the first drawing, so
            // moves and resizes are followed until then.
            const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(raw);
            if (configure->window == paint.window) {
                x = configure->x;
                y = configure->y;
                paint.width = configure->width;
                paint.height = configure->height;
            }
        } else if (type == damageEvent_ && paint.window != 0) {
            const auto* damage = reinterpret_cast<const DamageNotifyEvent*>(raw);
            // Edges that merely touch do not count: for a window at x 100, damage at x 40 and 60
            // wide ends at 100, and 100 > 100 is false.
            const bool inside = damage->x < x + paint.width && damage->x + damage->width > x &&
                                damage->y < y + paint.height && damage->y + damage->height > y;
            if (inside) {
                paint.paintedMs = at;
                return paint;
            }
        }
    }
}

// Sends WM_DELETE_WINDOW as a client message. It is a request only: the program decides what to
// do, and this returns without waiting for it.
void XWatcher::requestClose(std::uint32_t window)
{
    const std::uint32_t protocols = atom("WM_PROTOCOLS");
    const std::uint32_t deleteWindow = atom("WM_DELETE_WINDOW");
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window, so no window manager is needed.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

// Searches depth first, testing each child before what lies inside it. A depth of 2 from the root
// reaches three levels: its children, their children and one level more.
std::optional<std::uint32_t> XWatcher::findWindow(std::uint32_t parent, pid_t pid, int depth)
{
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr));
    if (!tree) {
        return std::nullopt;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
        // A window vanishing between the two requests gives no attributes and is skipped. Nothing
        // inside an unmapped window is viewable, so its whole branch can be left out.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
            continue;
        }
        if (windowPid(children[i]) == pid) {
            return children[i];
        }
        // A window manager puts each client window into a frame of its own.
        if (depth > 0) {
            if (const std::optional<std::uint32_t> inner = findWindow(children[i], pid, depth - 1)) {
                return inner;
            }
        }
    }
    return std::nullopt;
}

// Polls the tree every 5 ms rather than waiting for events, so it also finds a window mapped
// before the call. One search is made even when the deadline has already passed.
std::optional<std::uint32_t> XWatcher::waitForWindow(pid_t pid, double deadlineMs)
{
    for (;;) {
        if (const std::optional<std::uint32_t> window = findWindow(root_, pid, 2)) {
            return window;
        }
        if (NowMs() >= deadlineMs || xcb_connection_has_error(connection_) != 0) {
            return std::nullopt;
        }
        ::usleep(5000);
    }
}

// Call it once per window: each call creates another damage object, and a second one on the same
// window would report every drawing twice.
void XWatcher::watchDrawing(std::uint32_t window)
{
    DamageCreateRequest create{0, 0, 0, xcb_generate_id(connection_), window, kReportRawRectangles, {}};
    Send(connection_, create, kDamageCreate, true);
    xcb_flush(connection_);
}

std::optional<XWatcher::Drawing> XWatcher::nextDrawing(double deadlineMs)
{
    for (;;) {
        xcb_generic_event_t* raw = NextEvent(connection_, deadlineMs);
        if (raw == nullptr) {
            return std::nullopt;
        }
        std::unique_ptr<xcb_generic_event_t, FreeDeleter> event(raw);
        const auto* damage = reinterpret_cast<const DamageNotifyEvent*>(raw);
        // The root window's reports (the first paint's) are not a watched window's.
        if ((event->response_type & 0x7f) != damageEvent_ || damage->drawable == root_) {
            continue;
        }
        // The time is when the event was taken from the queue, so a caller that is slow to ask
        // gets later times than those of the drawing.
        return Drawing{damage->drawable, NowMs(), damage->x, damage->y, damage->width, damage->height};
    }
}

std::vector<std::uint32_t> ReadPixels(xcb_connection_t* connection, std::uint32_t window, int x, int y,
                                      int width, int height)
{
    std::vector<std::uint32_t> pixels;
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0U),
        nullptr));
    if (!image) {
        return pixels;
    }
    // 32 bits a pixel at depth 24; the padding byte is left out.
    const std::uint8_t* data = xcb_get_image_data(image.get());
    const int length = xcb_get_image_data_length(image.get());
    // Four bytes make one pixel: a 2 x 2 rectangle comes as 16 bytes and gives 4 entries.
    pixels.resize(static_cast<std::size_t>(length / 4));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        std::memcpy(&pixels[i], data + i * 4, 4);
        pixels[i] &= 0xffffffU;
    }
    return pixels;
}

// Times are counted from the child's start, and the memory is read as soon as the first paint is
// known, before the program has run on much further.
WindowRun StartWindowed(XWatcher& watcher, Child& child, const QString& program, const QStringList& arguments,
                        const QStringList& environment)
{
    // Has to come before the start: drained afterwards, the new program's own map event could be
    // thrown away.
    watcher.drain();
    if (!child.start(program, arguments, environment)) {
        Fail(QStringLiteral("%1 could not be started").arg(program));
    }
    const std::optional<XWatcher::Paint> paint = watcher.waitForFirstPaint(child.pid(), NowMs() + 30000);
    if (!paint) {
        Fail(QStringLiteral("%1 showed no window within 30 s").arg(program));
    }
    WindowRun run;
    run.firstPaintMs = paint->paintedMs - child.startMs();
    run.mappedMs = paint->mappedMs - child.startMs();
    run.rssAtPaintMiB = child.rssMiB();
    run.window = paint->window;
    run.width = paint->width;
    run.height = paint->height;
    return run;
}

void CloseWindowed(XWatcher& watcher, Child& child, const WindowRun& run)
{
    watcher.requestClose(run.window);
    const Child::Result result = child.wait(10000);
    // Both are needed: a program still running after 10 s or killed by a signal has not exited by
    // itself, whatever its code says.
    if (!result.exited || result.code != 0) {
        Fail(QStringLiteral("the program did not end cleanly when its window was closed (exit code %1)")
                 .arg(result.code));
    }
}

} // namespace bench
