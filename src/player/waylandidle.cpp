// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "player/waylandidle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLibrary>
#include <qpa/qplatformnativeinterface.h>

#include <cstring>
#include <type_traits>

#include <wayland-client.h>

// The protocol's code, made by wayland-scanner at build time. The request that makes an
// inhibitor names the surface's interface, which lives in libwayland-client; as that
// library is only looked up at run time, a description of our own stands for it. It is
// never used to make an object, and libwayland matches interfaces by name.
#define wl_surface_interface flickbin_wl_surface_interface
extern "C" {
extern const wl_interface flickbin_wl_surface_interface;
const wl_interface flickbin_wl_surface_interface = {"wl_surface", 1, 0, nullptr, 0, nullptr};
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "idle-inhibit-unstable-v1-protocol.inc"
}
#undef wl_surface_interface

namespace {

// What is used of libwayland-client, and the compositor's inhibit manager, looked up
// once for the program's connection.
struct Compositor
{
    decltype(&wl_proxy_marshal_flags) marshal = nullptr;
    decltype(&wl_proxy_get_version) version = nullptr;
    decltype(&wl_proxy_add_listener) addListener = nullptr;
    decltype(&wl_proxy_destroy) destroy = nullptr;
    decltype(&wl_proxy_create_wrapper) createWrapper = nullptr;
    decltype(&wl_proxy_wrapper_destroy) destroyWrapper = nullptr;
    decltype(&wl_proxy_set_queue) setQueue = nullptr;
    decltype(&wl_display_create_queue) createQueue = nullptr;
    decltype(&wl_event_queue_destroy) destroyQueue = nullptr;
    decltype(&wl_display_roundtrip_queue) roundtrip = nullptr;
    decltype(&wl_display_flush) flush = nullptr;
    const wl_interface* registryInterface = nullptr;

    wl_display* display = nullptr;
    wl_proxy* manager = nullptr;
    uint32_t managerName = 0;
};

void Global(void* data, wl_registry* /*registry*/, uint32_t name, const char* interface, uint32_t /*version*/)
{
    auto* compositor = static_cast<Compositor*>(data);
    if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0) {
        compositor->managerName = name;
    }
}

void GlobalRemoved(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/)
{
}

const wl_registry_listener kRegistryListener = {Global, GlobalRemoved};

// The library stays loaded: a QLibrary that goes out of scope does not unload it.
bool Resolve(Compositor& c)
{
    QLibrary client(QStringLiteral("wayland-client"), 0);
    const auto get = [&client](auto& function, const char* symbol) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(client.resolve(symbol));
        return function != nullptr;
    };
    return get(c.marshal, "wl_proxy_marshal_flags") && get(c.version, "wl_proxy_get_version") &&
           get(c.addListener, "wl_proxy_add_listener") && get(c.destroy, "wl_proxy_destroy") &&
           get(c.createWrapper, "wl_proxy_create_wrapper") &&
           get(c.destroyWrapper, "wl_proxy_wrapper_destroy") && get(c.setQueue, "wl_proxy_set_queue") &&
           get(c.createQueue, "wl_display_create_queue") && get(c.destroyQueue, "wl_event_queue_destroy") &&
           get(c.roundtrip, "wl_display_roundtrip_queue") && get(c.flush, "wl_display_flush") &&
           get(c.registryInterface, "wl_registry_interface");
}

// Asks the compositor, on a queue of our own so that none of Qt's events is dispatched
// here, whether it offers the inhibit manager, and binds it.
wl_proxy* BindManager(Compositor& c)
{
    wl_event_queue* queue = c.createQueue(c.display);
    if (queue == nullptr) {
        return nullptr;
    }
    auto* display = static_cast<wl_proxy*>(c.createWrapper(c.display));
    wl_proxy* registry = nullptr;
    if (display != nullptr) {
        c.setQueue(display, queue);
        registry =
            c.marshal(display, WL_DISPLAY_GET_REGISTRY, c.registryInterface, c.version(display), 0, nullptr);
        c.destroyWrapper(display);
    }
    wl_proxy* manager = nullptr;
    if (registry != nullptr) {
        c.addListener(registry,
                      reinterpret_cast<void (**)()>(const_cast<wl_registry_listener*>(&kRegistryListener)),
                      &c);
        if (c.roundtrip(c.display, queue) >= 0 && c.managerName != 0) {
            manager = c.marshal(registry, WL_REGISTRY_BIND, &zwp_idle_inhibit_manager_v1_interface, 1, 0,
                                c.managerName, zwp_idle_inhibit_manager_v1_interface.name, 1u, nullptr);
        }
        c.destroy(registry);
    }
    // The manager and its inhibitors send no events; the queue stays theirs.
    if (manager == nullptr) {
        c.destroyQueue(queue);
    }
    return manager;
}

// The compositor's inhibit manager, or nullptr off Wayland or where the compositor has
// none. Looked up once, when first asked.
const Compositor* Found()
{
    static const Compositor* const found = []() -> const Compositor* {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
            return nullptr;
        }
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        auto* compositor = new Compositor;
        compositor->display =
            native != nullptr ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                              : nullptr;
        if (compositor->display == nullptr || !Resolve(*compositor) ||
            (compositor->manager = BindManager(*compositor)) == nullptr) {
            delete compositor;
            return nullptr;
        }
        return compositor;
    }();
    return found;
}

wl_surface* SurfaceOf(QWindow* window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native != nullptr ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window))
                             : nullptr;
}

} // namespace

WaylandIdleInhibitor::WaylandIdleInhibitor(QObject* parent)
    : QObject(parent)
{
}

WaylandIdleInhibitor::~WaylandIdleInhibitor()
{
    release();
}

void WaylandIdleInhibitor::setHeld(QWindow* window, bool held)
{
    if (window != window_) {
        release();
        if (window_ != nullptr) {
            window_->removeEventFilter(this);
        }
        window_ = window;
        // The surface goes when the window is hidden and a new one comes when it is
        // shown again: the inhibitor follows it.
        if (window_ != nullptr) {
            window_->installEventFilter(this);
        }
    }
    held_ = held;
    if (held) {
        inhibit();
    } else {
        release();
    }
}

bool WaylandIdleInhibitor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        if (event->type() == QEvent::Hide) {
            release();
        } else if (event->type() == QEvent::Expose && held_) {
            inhibit();
        }
    }
    return QObject::eventFilter(watched, event);
}

void WaylandIdleInhibitor::inhibit()
{
    if (inhibitor_ != nullptr || window_ == nullptr || !window_->isVisible()) {
        return;
    }
    const Compositor* c = Found();
    wl_surface* surface = c != nullptr ? SurfaceOf(window_) : nullptr;
    if (surface == nullptr) {
        return;
    }
    inhibitor_ = c->marshal(c->manager, ZWP_IDLE_INHIBIT_MANAGER_V1_CREATE_INHIBITOR,
                            &zwp_idle_inhibitor_v1_interface, c->version(c->manager), 0, nullptr, surface);
    c->flush(c->display);
}

void WaylandIdleInhibitor::release()
{
    if (inhibitor_ == nullptr) {
        return;
    }
    const Compositor* c = Found();
    c->marshal(inhibitor_, ZWP_IDLE_INHIBITOR_V1_DESTROY, nullptr, c->version(inhibitor_),
               WL_MARSHAL_FLAG_DESTROY);
    inhibitor_ = nullptr;
    c->flush(c->display);
}
