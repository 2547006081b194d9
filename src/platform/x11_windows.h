// Top-level windows of other programs on the X11 desktop, found by title: their pixels read
// and key events injected through XTest. One X connection per object, opened on first use;
// use an object on one thread only.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>

struct _XDisplay;

namespace zindo::platform {

// The X keysym of a Windows virtual-key code; 0 when the code has no key here.
unsigned long KeysymOfVirtualKey(int virtualKey);

class X11Windows {
public:
    X11Windows() = default;
    ~X11Windows();
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    // False when no X server can be reached ($DISPLAY unset or refused).
    bool available();

    // The first window whose title is exactly this text (0 when none).
    uint32_t findWindowByTitle(const QString& title);
    bool windowExists(uint32_t window);

    // The window's current contents at its own size; a null image when it cannot be read
    // (gone, unmapped).
    QImage grabWindow(uint32_t window);

    // Presses or releases the key of a virtual-key code through XTest. With a window, the
    // window gets the input focus first, so the event reaches it; without one the event goes
    // into the input stream as it stands. False when there is no such key or no XTest.
    bool sendKey(int virtualKey, bool press, uint32_t focusWindow = 0);

private:
    uint32_t findIn(unsigned long window, const QByteArray& title, int depth);
    QByteArray titleOf(unsigned long window);

    _XDisplay* display_ = nullptr;
    bool triedOpen_ = false;
};

}  // namespace zindo::platform
