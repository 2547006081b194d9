// The driver's link to the DirectOutput framework against stand-in services on a private bus:
// calls in order with their arguments, none before a successful start or after the finish,
// commands held behind a start in flight, a failing service and one that never answers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

#include "context/direct_output.h"
#include "platform/direct_output_bus.h"
#include "../support/direct_output_standin.h"

namespace zindo::context {
namespace {

using testing::DirectOutputStandIn;
using Answer = DirectOutputStandIn::Answer;

class DirectOutputLink : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_direct_output";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        bus_ = std::make_unique<testing::PrivateBus>();
    }
    static void TearDownTestSuite() { bus_.reset(); }
    void SetUp() override {
        if (bus_->address().isEmpty()) GTEST_SKIP() << "dbus-daemon did not start";
        link_.useBus(bus_->address());
    }
    std::unique_ptr<DirectOutputStandIn> standIn(Answer answer) {
        auto s = std::make_unique<DirectOutputStandIn>(bus_->address(), answer);
        EXPECT_TRUE(s->registered());
        return s;
    }
    // Waits until the link has no start in flight and the service has seen n calls.
    bool settled(const DirectOutputStandIn& s, int n) {
        return testing::WaitFor([&] { return !link_.startPending() && s.calls.size() >= n; }, 10000);
    }

    static inline std::unique_ptr<testing::PrivateBus> bus_;
    DirectOutput link_;
};

TEST_F(DirectOutputLink, CallsArriveInOrderOnlyWhileInitialised) {
    auto service = standIn(Answer::Reply);
    link_.UpdateNamedTableElement("E12", 1);  // before any start: nothing
    link_.Finish();
    link_.Start("Table", "C:/tables/t.vpx", "rom1");
    link_.UpdateNamedTableElement("E12", 1);  // sent right behind the start: waits for it
    link_.UpdateNamedTableElement("S7", -3);
    EXPECT_TRUE(link_.startPending());
    ASSERT_TRUE(settled(*service, 3));
    EXPECT_TRUE(link_.initialised());
    link_.Finish();
    link_.UpdateNamedTableElement("E12", 0);  // after the finish: nothing
    link_.Finish();
    ASSERT_TRUE(settled(*service, 4));
    testing::WaitFor([] { return false; }, 200);  // anything more would arrive now
    EXPECT_EQ(service->calls, QStringList({"Init(Table,C:/tables/t.vpx,rom1)", "UpdateNamedTableElement(E12,1)",
                                           "UpdateNamedTableElement(S7,-3)", "Finish()"}));
    EXPECT_FALSE(link_.initialised());
}

TEST_F(DirectOutputLink, AFailingStartLeavesTheFlagAsItWas) {
    {
        auto failing = standIn(Answer::Error);
        link_.Start("a", "b", "c");
        link_.UpdateNamedTableElement("L1", 1);
        ASSERT_TRUE(settled(*failing, 1));
        EXPECT_FALSE(link_.initialised());
        EXPECT_EQ(link_.waiting(), 0u);
        testing::WaitFor([] { return false; }, 200);
        EXPECT_EQ(failing->calls, QStringList{"Init(a,b,c)"}) << "the update behind a failed start is dropped";
    }
    auto good = standIn(Answer::Reply);
    link_.Start("a", "b", "c");
    ASSERT_TRUE(settled(*good, 1));
    EXPECT_TRUE(link_.initialised());
    good.reset();
    // No service now: the start fails and the link stays initialised, as before it.
    link_.Start("a", "b", "c");
    ASSERT_TRUE(testing::WaitFor([&] { return !link_.startPending(); }, 10000));
    EXPECT_TRUE(link_.initialised());
}

// A service that never answers: the start gives up after the call time-out, what waited
// behind it is dropped, and the event loop keeps running meanwhile.
TEST_F(DirectOutputLink, AServiceThatNeverAnswersStallsNothing) {
    auto hung = standIn(Answer::Never);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    QElapsedTimer since;
    since.start();
    link_.Start("a", "b", "c");
    for (int i = 0; i < 100; ++i) link_.UpdateNamedTableElement("E1", i);
    EXPECT_EQ(link_.waiting(), 100u);
    ASSERT_TRUE(testing::WaitFor([&] { return !link_.startPending(); }, 10000));
    EXPECT_GE(since.elapsed(), platform::DirectOutputBus::kCallTimeout_ms - 50);
    EXPECT_GT(ticks, 10) << "the event loop ran while the start was unanswered";
    EXPECT_FALSE(link_.initialised());
    EXPECT_EQ(link_.waiting(), 0u);
    EXPECT_EQ(hung->calls, QStringList{"Init(a,b,c)"});
}

TEST_F(DirectOutputLink, NoBusAtAllIsQuiet) {
    DirectOutput link;
    link.useBus(QStringLiteral("unix:path=/nonexistent/zindo-bus"));
    link.Start("a", "b", "c");
    link.UpdateNamedTableElement("E1", 1);
    ASSERT_TRUE(testing::WaitFor([&] { return !link.startPending(); }, 10000));
    EXPECT_FALSE(link.initialised());
    link.Finish();
}

}  // namespace
}  // namespace zindo::context
