#include "context/direct_output.h"

#include "platform/direct_output_bus.h"

namespace zindo::context {

DirectOutput::DirectOutput() : link_(std::make_unique<platform::DirectOutputBus>()) {}

DirectOutput::~DirectOutput() = default;

void DirectOutput::useBus(const QString& address) { useLink(std::make_unique<platform::DirectOutputBus>(address)); }

void DirectOutput::useLink(std::unique_ptr<platform::DirectOutputLink> link) {
    link_ = std::move(link);
    // An Init in flight on the old link is gone with it: what waited behind it is dropped.
    initInFlight_ = false;
    waiting_.clear();
}

void DirectOutput::whenReady(std::function<void()> step) {
    if (!initInFlight_) {
        step();
        return;
    }
    if (waiting_.size() < kMaxWaiting) waiting_.push_back(std::move(step));
}

void DirectOutput::Start(const QString& n1, const QString& n2, const QString& n3) {
    whenReady([this, n1, n2, n3] {
        initInFlight_ = true;
        link_->Init(n1, n2, n3, [this](bool ok) { initAnswered(ok); });
    });
}

void DirectOutput::initAnswered(bool ok) {
    if (ok) initialised_ = true;
    initInFlight_ = false;
    // The waiting commands run in order; a further start among them holds the rest again.
    while (!waiting_.empty() && !initInFlight_) {
        std::function<void()> step = std::move(waiting_.front());
        waiting_.pop_front();
        step();
    }
}

void DirectOutput::Finish() {
    whenReady([this] {
        if (!initialised_) return;
        initialised_ = false;
        link_->Finish();
    });
}

void DirectOutput::UpdateNamedTableElement(const QString& element, int value) {
    whenReady([this, element, value] {
        if (initialised_) link_->UpdateNamedTableElement(element, value);
    });
}

}  // namespace zindo::context
