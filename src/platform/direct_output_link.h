// DirectOutputLink: the three calls the driver makes to the DirectOutput framework. The real
// link is DirectOutputBus (D-Bus); tests and the fuzzer put a recording stand-in in its place.
// Window thread only.
#pragma once

#include <QString>
#include <functional>

namespace zindo::platform {

class DirectOutputLink {
public:
    virtual ~DirectOutputLink() = default;
    // done(ok) runs once, later from the event loop, never inside this call.
    virtual void Init(const QString& n1, const QString& n2, const QString& n3, std::function<void(bool ok)> done) = 0;
    virtual void Finish() = 0;
    virtual void UpdateNamedTableElement(const QString& element, int value) = 0;
};

}  // namespace zindo::platform
