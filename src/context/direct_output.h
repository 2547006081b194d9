// DirectOutput: the driver's one link to the DirectOutput framework (custom commands FN 200 to
// 202) with its initialised flag. Start calls the framework's Init and sets the flag when it
// succeeds (a failure leaves the flag as it was); Finish clears the flag and calls Finish, and
// UpdateNamedTableElement passes a table element on, both only while initialised. While an
// Init is unanswered, later commands wait behind it, in order, and then follow its outcome, so
// an update sent right after the start is not lost. A section of the driver context; window
// thread only. Owns the link (the bus client unless another link was put in).
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <memory>

namespace zindo::platform {
class DirectOutputLink;
}

namespace zindo::context {

class DirectOutput {
public:
    // Commands held behind an unanswered Init; more are dropped.
    static constexpr size_t kMaxWaiting = 4096;

    DirectOutput();
    ~DirectOutput();
    DirectOutput(const DirectOutput&) = delete;
    DirectOutput& operator=(const DirectOutput&) = delete;

    void Start(const QString& n1, const QString& n2, const QString& n3);
    void Finish();
    void UpdateNamedTableElement(const QString& element, int value);

    bool initialised() const { return initialised_; }
    bool startPending() const { return initInFlight_; }
    size_t waiting() const { return waiting_.size(); }

    // Talks to the service on the bus at this address from now on (empty: the session bus).
    void useBus(const QString& address);
    // Talks through this link from now on (tests and the fuzzer record the calls). As with a
    // new bus, an Init in flight on the old link is forgotten with what waited behind it.
    void useLink(std::unique_ptr<platform::DirectOutputLink> link);

private:
    void whenReady(std::function<void()> step);
    void initAnswered(bool ok);

    bool initialised_ = false;
    bool initInFlight_ = false;
    std::deque<std::function<void()>> waiting_;
    std::unique_ptr<platform::DirectOutputLink> link_;  // last: its call-backs go before the rest
};

}  // namespace zindo::context
