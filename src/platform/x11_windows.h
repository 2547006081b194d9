// Top-level windows of other programs on the X11 desktop, found by title (_NET_WM_NAME, else
// WM_NAME): their pixels read, key events injected through XTest, and the window moved, sized,
// stacked, shown or hidden, activated, stripped of its decorations or asked to close: the real
// OtherWindows. Requests go the way a window manager expects (its stacking and state messages
// where one runs), so none of them takes the keyboard focus except activate. One X connection
// per object, opened on first use; use an object on one thread only.
#pragma once

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QString>
#include <cstdint>

#include "platform/other_windows.h"

struct _XDisplay;

namespace zindo::platform {

// The X keysym of a Windows virtual-key code; 0 when the code has no key here.
unsigned long KeysymOfVirtualKey(int virtualKey);

class X11Windows : public OtherWindows {
public:
    X11Windows() = default;
    ~X11Windows() override;
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    // False when no X server can be reached ($DISPLAY unset or refused).
    bool available();

    // The first window whose title is exactly this text (0 when none).
    uint32_t findWindowByTitle(const QString& title) override;
    // One walk of the window tree for all the titles: each window's title is read once.
    QHash<QString, uint32_t> findWindowsByTitles(const QStringList& titles) override;
    bool windowExists(uint32_t window);

    // The window's current contents at its own size; a null image when it cannot be read
    // (gone, unmapped).
    QImage grabWindow(uint32_t window);

    // Presses or releases the key of a virtual-key code through XTest. With a window, the
    // window gets the input focus first, so the event reaches it; without one the event goes
    // into the input stream as it stands. False when there is no such key or no XTest.
    bool sendKey(int virtualKey, bool press, uint32_t focusWindow = 0);

    // The window's outer rectangle in desktop pixels: its client area with the frame the window
    // manager draws around it (_NET_FRAME_EXTENTS); empty when it is gone.
    QRect windowRect(uint32_t window) override;
    // Moves and sizes the window so that its outer rectangle is rect_px. False when it is gone.
    bool moveResize(uint32_t window, const QRect& rect_px) override;
    bool restack(uint32_t window, StackPlace place) override;
    // Maps the window, or withdraws it (hidden, as the window manager sees it too).
    bool setShown(uint32_t window, bool shown) override;
    // Asks the window manager to minimise (iconify) the window.
    bool minimise(uint32_t window) override;
    // Gives the window the input focus (through the window manager where one runs).
    bool activate(uint32_t window) override;
    // Asks the window manager to draw no frame or title bar around the window.
    bool removeDecorations(uint32_t window) override;
    // Asks the window's program to close it (WM_DELETE_WINDOW where it takes part, else the
    // window manager's close request).
    bool requestClose(uint32_t window) override;

private:
    // Walks the tree below window in the order a search of the stacking order takes (each
    // level's children top-most first, then below each child), recording the first window of
    // every wanted title in found; stops once each has one.
    void findIn(unsigned long window, const QHash<QByteArray, QString>& wanted, QHash<QString, uint32_t>& found, int depth);
    QByteArray titleOf(unsigned long window);
    unsigned long atom(const char* name);
    // The window manager's frame around the window: left, top, right and bottom in pixels.
    QMargins frameExtents(unsigned long window);
    // Whether the window asks to be placed by its own corner, not its frame's (static gravity).
    bool staticGravity(uint32_t window);
    // A client message about window to the root window, as window managers take requests.
    void sendToRoot(unsigned long window, const char* type, long d0, long d1 = 0, long d2 = 0);
    // Runs the request and reports whether it raised no X error (the window may be gone).
    template <typename F>
    bool checked(F&& request);

    _XDisplay* display_ = nullptr;
    bool triedOpen_ = false;
};

}  // namespace zindo::platform
