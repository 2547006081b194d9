#include "platform/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <atomic>

namespace zindo::platform {

namespace {

// Requests on windows that vanish meanwhile fail with X errors; Xlib's default handler would
// end the process. The errors are counted and the failing call reports failure instead.
std::atomic<int> g_xErrors{0};
int CountXError(Display*, XErrorEvent*) {
    g_xErrors.fetch_add(1);
    return 0;
}

struct KeyPair {
    int vk;
    unsigned long keysym;
};

constexpr std::array kNamedKeys = {
    KeyPair{0x08, XK_BackSpace}, KeyPair{0x09, XK_Tab},        KeyPair{0x0D, XK_Return},      KeyPair{0x10, XK_Shift_L},
    KeyPair{0x11, XK_Control_L}, KeyPair{0x12, XK_Alt_L},      KeyPair{0x13, XK_Pause},       KeyPair{0x14, XK_Caps_Lock},
    KeyPair{0x1B, XK_Escape},    KeyPair{0x20, XK_space},      KeyPair{0x21, XK_Prior},       KeyPair{0x22, XK_Next},
    KeyPair{0x23, XK_End},       KeyPair{0x24, XK_Home},       KeyPair{0x25, XK_Left},        KeyPair{0x26, XK_Up},
    KeyPair{0x27, XK_Right},     KeyPair{0x28, XK_Down},       KeyPair{0x2D, XK_Insert},      KeyPair{0x2E, XK_Delete},
    KeyPair{0x6A, XK_KP_Multiply}, KeyPair{0x6B, XK_KP_Add},   KeyPair{0x6D, XK_KP_Subtract}, KeyPair{0x6E, XK_KP_Decimal},
    KeyPair{0x6F, XK_KP_Divide}, KeyPair{0xA0, XK_Shift_L},    KeyPair{0xA1, XK_Shift_R},     KeyPair{0xA2, XK_Control_L},
    KeyPair{0xA3, XK_Control_R}, KeyPair{0xA4, XK_Alt_L},      KeyPair{0xA5, XK_Alt_R},       KeyPair{0xBA, XK_semicolon},
    KeyPair{0xBB, XK_equal},     KeyPair{0xBC, XK_comma},      KeyPair{0xBD, XK_minus},       KeyPair{0xBE, XK_period},
    KeyPair{0xBF, XK_slash},     KeyPair{0xC0, XK_grave},      KeyPair{0xDB, XK_bracketleft}, KeyPair{0xDC, XK_backslash},
    KeyPair{0xDD, XK_bracketright}, KeyPair{0xDE, XK_apostrophe},
};

constexpr int kMaxTreeDepth = 8;

}  // namespace

unsigned long KeysymOfVirtualKey(int vk) {
    if (vk >= 0x30 && vk <= 0x39) return XK_0 + static_cast<unsigned long>(vk - 0x30);
    if (vk >= 0x41 && vk <= 0x5A) return XK_a + static_cast<unsigned long>(vk - 0x41);
    if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + static_cast<unsigned long>(vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + static_cast<unsigned long>(vk - 0x70);
    for (const KeyPair& k : kNamedKeys)
        if (k.vk == vk) return k.keysym;
    return 0;
}

X11Windows::~X11Windows() {
    if (display_) XCloseDisplay(display_);
}

bool X11Windows::available() {
    if (!triedOpen_) {
        triedOpen_ = true;
        XSetErrorHandler(CountXError);
        display_ = XOpenDisplay(nullptr);
    }
    return display_ != nullptr;
}

QByteArray X11Windows::titleOf(unsigned long window) {
    static thread_local Atom netWmName = 0, utf8 = 0;
    if (!netWmName) {
        netWmName = XInternAtom(display_, "_NET_WM_NAME", False);
        utf8 = XInternAtom(display_, "UTF8_STRING", False);
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QByteArray title;
    if (XGetWindowProperty(display_, window, netWmName, 0, 4096, False, utf8, &type, &format, &count, &after, &data) == Success && data) {
        if (type == utf8 && format == 8) title = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
        XFree(data);
        if (!title.isEmpty()) return title;
    }
    char* name = nullptr;
    if (XFetchName(display_, window, &name) && name) {
        title = QByteArray(name);
        XFree(name);
    }
    return title;
}

void X11Windows::findIn(unsigned long window, const QHash<QByteArray, QString>& wanted, QHash<QString, uint32_t>& found,
                        int depth) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return;
    const auto allFound = [&] { return found.size() == wanted.size(); };
    // Top-most windows first, as a search of the desktop's stacking order would find them.
    for (unsigned int i = count; i-- > 0 && !allFound();) {
        const auto it = wanted.constFind(titleOf(children[i]));
        if (it != wanted.cend() && !found.contains(*it)) found.insert(*it, static_cast<uint32_t>(children[i]));
    }
    for (unsigned int i = count; i-- > 0 && !allFound() && depth < kMaxTreeDepth;) findIn(children[i], wanted, found, depth + 1);
    if (children) XFree(children);
}

uint32_t X11Windows::findWindowByTitle(const QString& title) {
    return findWindowsByTitles({title}).value(title, 0);
}

QHash<QString, uint32_t> X11Windows::findWindowsByTitles(const QStringList& titles) {
    QHash<QString, uint32_t> found;
    QHash<QByteArray, QString> wanted;
    for (const QString& title : titles)
        if (!title.isEmpty()) wanted.insert(title.toUtf8(), title);
    if (wanted.isEmpty() || !available()) return found;
    findIn(DefaultRootWindow(display_), wanted, found, 0);
    return found;
}

bool X11Windows::windowExists(uint32_t window) {
    if (!window || !available()) return false;
    XWindowAttributes attrs {};
    const int before = g_xErrors.load();
    const Status ok = XGetWindowAttributes(display_, window, &attrs);
    XSync(display_, False);
    return ok && g_xErrors.load() == before;
}

QImage X11Windows::grabWindow(uint32_t window) {
    if (!window || !available()) return QImage();
    XWindowAttributes attrs {};
    if (!XGetWindowAttributes(display_, window, &attrs) || attrs.map_state != IsViewable || attrs.width <= 0 || attrs.height <= 0)
        return QImage();
    const int before = g_xErrors.load();
    XImage* xi = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attrs.width), static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
    XSync(display_, False);
    if (!xi) return QImage();
    if (g_xErrors.load() != before) {
        XDestroyImage(xi);
        return QImage();
    }
    QImage img(attrs.width, attrs.height, QImage::Format_RGB32);
    auto shiftOf = [](unsigned long mask) {
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    const int rs = shiftOf(xi->red_mask), gs = shiftOf(xi->green_mask), bs = shiftOf(xi->blue_mask);
    const bool plain32 = xi->bits_per_pixel == 32 && xi->red_mask == 0xFF0000 && xi->green_mask == 0xFF00 && xi->blue_mask == 0xFF &&
                         xi->byte_order == LSBFirst;
    for (int y = 0; y < attrs.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        if (plain32) {
            const auto* src = reinterpret_cast<const uint32_t*>(xi->data + static_cast<ptrdiff_t>(y) * xi->bytes_per_line);
            for (int x = 0; x < attrs.width; ++x) line[x] = 0xFF000000u | (src[x] & 0xFFFFFFu);
            continue;
        }
        for (int x = 0; x < attrs.width; ++x) {
            const unsigned long p = XGetPixel(xi, x, y);
            line[x] = qRgb(static_cast<int>((p & xi->red_mask) >> rs) & 0xFF, static_cast<int>((p & xi->green_mask) >> gs) & 0xFF,
                           static_cast<int>((p & xi->blue_mask) >> bs) & 0xFF);
        }
    }
    XDestroyImage(xi);
    return img;
}

bool X11Windows::sendKey(int virtualKey, bool press, uint32_t focusWindow) {
    if (!available()) return false;
    int ev = 0, err = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &ev, &err, &major, &minor)) return false;
    const KeySym sym = KeysymOfVirtualKey(virtualKey);
    const KeyCode code = sym ? XKeysymToKeycode(display_, sym) : 0;
    if (!code) return false;
    if (focusWindow) {
        XSetInputFocus(display_, focusWindow, RevertToParent, CurrentTime);
    }
    XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
    XSync(display_, False);
    return true;
}

// ---------------------------------------------------------------- placing windows

unsigned long X11Windows::atom(const char* name) { return XInternAtom(display_, name, False); }

template <typename F>
bool X11Windows::checked(F&& request) {
    const int before = g_xErrors.load();
    request();
    XSync(display_, False);
    return g_xErrors.load() == before;
}

void X11Windows::sendToRoot(unsigned long window, const char* type, long d0, long d1, long d2) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = atom(type);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = d0;
    ev.xclient.data.l[1] = d1;
    ev.xclient.data.l[2] = d2;
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

QMargins X11Windows::frameExtents(unsigned long window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QMargins m;
    if (XGetWindowProperty(display_, window, atom("_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success && data) {
        if (type == XA_CARDINAL && format == 32 && count == 4) {
            const auto* v = reinterpret_cast<const long*>(data);  // Xlib hands 32-bit items as longs
            m = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3]));
        }
        XFree(data);
    }
    return m;
}

QRect X11Windows::windowRect(uint32_t window) {
    if (!windowExists(window)) return QRect();
    XWindowAttributes attrs{};
    Window child = 0;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(display_, window, &attrs) ||
        !XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child))
        return QRect();
    return QRect(x, y, attrs.width, attrs.height).marginsAdded(frameExtents(window));
}

// With the usual north-west gravity the window manager puts the frame where the client asks to
// be, so the position is the outer one and only the size leaves the frame out. A client of
// static gravity (Qt's windows, for one) is itself put where it asks: it asks inside the frame.
bool X11Windows::moveResize(uint32_t window, const QRect& rect_px) {
    if (!windowExists(window)) return false;
    const QMargins frame = frameExtents(window);
    if (rect_px.width() <= 0 || rect_px.height() <= 0) return false;
    // A rectangle smaller than the frame leaves the client one pixel.
    const int width_px = std::max(1, rect_px.width() - frame.left() - frame.right());
    const int height_px = std::max(1, rect_px.height() - frame.top() - frame.bottom());
    QPoint at = rect_px.topLeft();
    if (staticGravity(window)) at += QPoint(frame.left(), frame.top());
    return checked([&] {
        XMoveResizeWindow(display_, window, at.x(), at.y(), static_cast<unsigned>(width_px), static_cast<unsigned>(height_px));
    });
}

bool X11Windows::staticGravity(uint32_t window) {
    XSizeHints hints{};
    long supplied = 0;
    return XGetWMNormalHints(display_, window, &hints, &supplied) && (hints.flags & PWinGravity) &&
           hints.win_gravity == StaticGravity;
}

bool X11Windows::restack(uint32_t window, StackPlace place) {
    if (!windowExists(window)) return false;
    constexpr long kRemove = 0, kAdd = 1;
    const unsigned long above = atom("_NET_WM_STATE_ABOVE");
    return checked([&] {
        switch (place) {
            case StackPlace::Top: XRaiseWindow(display_, window); break;
            case StackPlace::Bottom:
                sendToRoot(window, "_NET_WM_STATE", kRemove, static_cast<long>(above));
                XLowerWindow(display_, window);
                break;
            case StackPlace::AlwaysOnTop:
                // Without a window manager nobody keeps it above: it is raised once.
                sendToRoot(window, "_NET_WM_STATE", kAdd, static_cast<long>(above));
                XRaiseWindow(display_, window);
                break;
            case StackPlace::NotAlwaysOnTop: sendToRoot(window, "_NET_WM_STATE", kRemove, static_cast<long>(above)); break;
        }
    });
}

bool X11Windows::setShown(uint32_t window, bool shown) {
    if (!windowExists(window)) return false;
    return checked([&] {
        if (shown)
            XMapWindow(display_, window);
        else
            XWithdrawWindow(display_, window, DefaultScreen(display_));
    });
}

bool X11Windows::minimise(uint32_t window) {
    if (!windowExists(window)) return false;
    return checked([&] { XIconifyWindow(display_, window, DefaultScreen(display_)); });
}

bool X11Windows::activate(uint32_t window) {
    if (!windowExists(window)) return false;
    constexpr long kFromPager = 2;  // a request on the user's behalf, which window managers honour
    return checked([&] {
        sendToRoot(window, "_NET_ACTIVE_WINDOW", kFromPager, CurrentTime);
        XRaiseWindow(display_, window);
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    });
}

bool X11Windows::removeDecorations(uint32_t window) {
    if (!windowExists(window)) return false;
    // The Motif hints every window manager reads: flags "decorations given", decorations none.
    const std::array<long, 5> hints = {2, 0, 0, 0, 0};
    const unsigned long motif = atom("_MOTIF_WM_HINTS");
    return checked([&] {
        XChangeProperty(display_, window, motif, motif, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(hints.data()), static_cast<int>(hints.size()));
    });
}

bool X11Windows::requestClose(uint32_t window) {
    if (!windowExists(window)) return false;
    const unsigned long deleteWindow = atom("WM_DELETE_WINDOW");
    Atom* protocols = nullptr;
    int count = 0;
    bool takesPart = false;
    if (XGetWMProtocols(display_, window, &protocols, &count)) {
        for (int i = 0; i < count; ++i) takesPart = takesPart || protocols[i] == deleteWindow;
        XFree(protocols);
    }
    return checked([&] {
        if (!takesPart) {
            sendToRoot(window, "_NET_CLOSE_WINDOW", CurrentTime, 2);
            return;
        }
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = window;
        ev.xclient.message_type = atom("WM_PROTOCOLS");
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(deleteWindow);
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &ev);
    });
}

}  // namespace zindo::platform
