// The queued copy-data sender: order, the byte limit, non-ASCII texts, the bounded queue with a
// hung receiver, and changes of target while texts wait.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include "platform/endpoint.h"
#include "player/driver_sender.h"
#include "../support/wait_for.h"

using namespace zindo;
using namespace zindo::player;
using namespace zindo::platform;
using zindo::testing::SleepUntil;
using zindo::testing::WaitFor;

namespace {

class JsonSender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        qputenv("ZINDO_RUNTIME_DIR", dir_.path().toLocal8Bit() + "/rt");
    }
    // A receiver on the test thread: it answers only while the test runs the event loop.
    std::unique_ptr<platform::EndpointServer> receiver(const QString& caption, std::vector<platform::ReceivedMessage>* got) {
        auto s = std::make_unique<platform::EndpointServer>(caption, [got](const platform::ReceivedMessage& m) { got->push_back(m); });
        EXPECT_TRUE(s->listen());
        return s;
    }
    QTemporaryDir dir_;
};

QStringList Texts(const std::vector<platform::ReceivedMessage>& got) {
    QStringList out;
    for (const auto& m : got) out << QString::fromUtf8(m.bytes);
    return out;
}

}  // namespace

TEST_F(JsonSender, DeliversInOrderOnItsChannelWithTextsIntact) {
    std::vector<platform::ReceivedMessage> got;
    auto server = receiver("ZindoDisplayMain", &got);
    TJsonCopyDataSender sender;
    sender.SetChannelNum(2);
    sender.SendMsg("before start");  // dropped: not started
    EXPECT_EQ(sender.DroppedCount(), 1u);
    sender.SetTargetWindow("ZindoDisplayMain");
    sender.Start();
    const QString nonAscii = QString::fromUtf8("{\"c\":\"Grüße – 日本語 🎰\"}");
    const QStringList sent = {"{\"mt\":99, \"SN\":0}", nonAscii, "", "*W25=1"};
    for (const QString& t : sent) sender.SendMsg(t);
    ASSERT_TRUE(WaitFor([&] { return got.size() >= 3; }));
    EXPECT_EQ(Texts(got), QStringList({"{\"mt\":99, \"SN\":0}", nonAscii, "*W25=1"}));
    EXPECT_TRUE(sender.Flush(5000));  // every text delivered: nothing left to wait for
    EXPECT_EQ(sender.DroppedCount(), 1u);
    for (const auto& m : got) {
        EXPECT_EQ(m.kind, platform::MessageKind::CopyData);
        EXPECT_EQ(m.channel, 2u);
    }
}

TEST_F(JsonSender, LongTextsAreCutToTheLimitAtAWholeCharacter) {
    struct Case {
        QString text;
        QString expected;
    };
    const QString ascii9000(9000, u'a');
    const QString a8191(8191, u'b');
    const QString a8190(8190, u'c');
    const std::vector<Case> cases = {
        {ascii9000, ascii9000.left(8192)},
        {a8191 + QString::fromUtf8("é") + "tail", a8191},       // 2-byte character would straddle the limit
        {a8190 + QString::fromUtf8("€") + "tail", a8190},       // 3-byte character
        {a8190 + QString::fromUtf8("é") + "x", a8190 + QString::fromUtf8("é")},  // ends exactly at 8192
        {QString(8192, u'd'), QString(8192, u'd')},
    };
    for (const auto& c : cases) {
        const QByteArray cut = Utf8CutToWholeChars(c.text);
        EXPECT_LE(cut.size(), 8192);
        EXPECT_EQ(QString::fromUtf8(cut), c.expected);
    }

    std::vector<platform::ReceivedMessage> got;
    auto server = receiver("ZindoDisplayMain", &got);
    TJsonCopyDataSender sender;
    sender.SetTargetWindow("ZindoDisplayMain");
    sender.Start();
    sender.SendMsg(ascii9000);
    ASSERT_TRUE(WaitFor([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0].bytes, QByteArray(8192, 'a'));
}

TEST_F(JsonSender, FullQueueDropsAtOnceAndAHungReceiverOnlyCostsItsTimeout) {
    TJsonCopyDataSender sender;
    sender.SetTimeoutMs(30);
    sender.Start();  // no target yet: texts wait in the queue
    for (int i = 1; i <= 10001; ++i) sender.SendMsg(QStringLiteral("t%1").arg(i));
    EXPECT_EQ(sender.QueuedCount(), 10000u);  // the 10001st was dropped
    EXPECT_EQ(sender.DroppedCount(), 1u);

    // A receiver that never answers (this thread does not run its event loop meanwhile).
    std::vector<platform::ReceivedMessage> hungGot;
    auto hung = receiver("Hung", &hungGot);
    sender.SetTargetWindow("Hung");
    EXPECT_TRUE(sender.HasWorker());
    ASSERT_TRUE(SleepUntil([&] { return sender.QueuedCount() <= 9995; })) << "the worker took nothing from the queue";

    // Change of target: the rest goes to the new receiver, in order, none lost but those
    // that timed out at the hung one.
    std::vector<platform::ReceivedMessage> got;
    auto live = receiver("Live", &got);
    sender.SetTargetWindow("Live");
    ASSERT_TRUE(WaitFor([&] { return sender.QueuedCount() == 0 && !got.empty() && Texts(got).back() == "t10000"; }, 60000));
    const QStringList texts = Texts(got);
    EXPECT_GE(texts.size(), 9990);
    int previous = 0;
    for (const QString& t : texts) {
        const int n = t.mid(1).toInt();
        EXPECT_GT(n, previous);
        previous = n;
    }
    EXPECT_EQ(previous, 10000);
    // Each text lost is counted: the 10001st, and those that timed out at the hung receiver.
    EXPECT_EQ(sender.DroppedCount(), 1u + 10000u - static_cast<uint64_t>(texts.size()));
    sender.Stop();
    EXPECT_FALSE(sender.HasWorker());
}

TEST_F(JsonSender, StopReturnsWhileTheReceiverHangs) {
    std::vector<platform::ReceivedMessage> got;
    auto hung = receiver("Hung", &got);
    TJsonCopyDataSender sender;
    sender.SetTimeoutMs(200);
    sender.SetTargetWindow("Hung");
    sender.Start();
    sender.SendMsg("one");
    sender.SendMsg("two");
    ASSERT_TRUE(SleepUntil([&] { return sender.QueuedCount() <= 1; })) << "the worker took nothing from the queue";
    EXPECT_FALSE(sender.Flush(50));  // "one" is still in flight at the hung receiver
    sender.Stop();  // waits for the delivery in flight to time out, then ends the worker
    EXPECT_FALSE(sender.HasWorker());
    EXPECT_FALSE(sender.Initialized());
    sender.SendMsg("three");  // stopped: dropped
    EXPECT_EQ(sender.QueuedCount(), 1u);
    EXPECT_EQ(sender.DroppedCount(), 2u);  // "one" timed out, "three" came after the stop
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
