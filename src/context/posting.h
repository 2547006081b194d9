// Posting texts out of the screens and the game: a screen's status to the automation server
// (the window captioned "ZNDMainForm") and a command to the driver's own intake, which runs it
// later on the event loop like a received text. A section of the driver context; window thread
// only.
#pragma once

#include <QString>
#include <functional>

namespace zindo::context {

class Posting {
public:
    Posting();

    // Posts a text to the automation server; nothing when its window does not exist.
    void PostToServer(const QString& text) const;
    // Posts a command text to the driver's own intake; nothing while no intake is attached.
    void PostToDriver(const QString& text) const;

    // The driver's main window attaches its intake (and detaches it before it goes); tests
    // record with their own. The server side defaults to the named endpoint.
    std::function<void(const QString& text)> toServer;
    std::function<void(const QString& text)> toDriver;
    // A screen's pop-up menu item "Setup" asks the driver for the setup dialog (nothing while
    // no driver window is attached).
    std::function<void()> openSetup;
};

}  // namespace zindo::context
