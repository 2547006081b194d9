// OtherWindows: what the screens do to top-level windows of other programs: find one by its
// title, read and change its place, stacking and visibility, give it the focus, take its frame
// away or ask it to close. X11Windows is the real one; tests and the fuzzer put a recording
// stand-in in its place. Use an object on one thread only.
#pragma once

#include <QHash>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace zindo::platform {

// Where a window goes in the stacking order.
enum class StackPlace {
    Top,             // above the other windows of its layer
    Bottom,          // below every other window
    AlwaysOnTop,     // in the layer above normal windows, at its top
    NotAlwaysOnTop,  // back among the normal windows
};

// The stacking a Windows insert-after handle asks for: 0 top, 1 bottom, -1 always on top,
// -2 not always on top; nothing for any other value.
inline std::optional<StackPlace> StackPlaceOfInsertAfter(int insertAfter) {
    switch (insertAfter) {
        case 0: return StackPlace::Top;
        case 1: return StackPlace::Bottom;
        case -1: return StackPlace::AlwaysOnTop;
        case -2: return StackPlace::NotAlwaysOnTop;
        default: return std::nullopt;
    }
}

class OtherWindows {
public:
    virtual ~OtherWindows() = default;

    // The first window whose title is exactly this text (0 when none).
    virtual uint32_t findWindowByTitle(const QString& title) = 0;
    // The first window of each of these titles, as findWindowByTitle finds it; a title with no
    // window is left out. One search serves them all where the desktop allows (here: one look
    // per title).
    virtual QHash<QString, uint32_t> findWindowsByTitles(const QStringList& titles) {
        QHash<QString, uint32_t> found;
        for (const QString& title : titles)
            if (const uint32_t w = findWindowByTitle(title)) found.insert(title, w);
        return found;
    }
    // The window's outer rectangle in desktop pixels (frame included); empty when it is gone.
    virtual QRect windowRect(uint32_t window) = 0;
    // Moves and sizes the window so that its outer rectangle is rect_px. False when it is gone.
    virtual bool moveResize(uint32_t window, const QRect& rect_px) = 0;
    virtual bool restack(uint32_t window, StackPlace place) = 0;
    // Maps the window, or withdraws it (hidden, as the window manager sees it too).
    virtual bool setShown(uint32_t window, bool shown) = 0;
    virtual bool minimise(uint32_t window) = 0;
    // Gives the window the input focus.
    virtual bool activate(uint32_t window) = 0;
    // No frame or title bar around the window.
    virtual bool removeDecorations(uint32_t window) = 0;
    // Asks the window's program to close it.
    virtual bool requestClose(uint32_t window) = 0;
};

}  // namespace zindo::platform
