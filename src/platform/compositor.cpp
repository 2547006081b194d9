// The compositing-manager check through the application's own XCB connection.
#include "platform/compositor.h"

#include <QByteArray>
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace zindo::platform {

bool CompositorRunning(int x11Screen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* conn = x11 ? x11->connection() : nullptr;
    if (!conn) return false;
    // A negative screen falls back to screen 0, so the default call checks "_NET_WM_CM_S0".
    if (x11Screen < 0) x11Screen = 0;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(x11Screen);
    // only_if_exists is 1, so the server answers XCB_ATOM_NONE instead of creating the atom when
    // the name was never interned.
    const xcb_intern_atom_cookie_t atomCookie =
        xcb_intern_atom(conn, 1, static_cast<uint16_t>(name.size()), name.constData());
    // XCB replies are malloc'd and must be released with free; unique_ptr does it on every return
    // path. A null reply (an error) counts as no compositor.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(xcb_intern_atom_reply(conn, atomCookie, nullptr),
                                                                      &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;  // nobody ever claimed it
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, atom->atom), nullptr), &std::free);
    // XCB_NONE means the selection currently has no owner window.
    return owner && owner->owner != XCB_NONE;
}

}  // namespace zindo::platform
