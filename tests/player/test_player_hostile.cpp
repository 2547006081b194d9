// The automation server against hostile clients and a misbehaving driver, end to end on its
// own session bus: game names that leave the media folder, a stopped driver, clients that die
// while waiting, releases by strangers, an activated server left alone.
#include <gtest/gtest.h>

#include <QApplication>

#include "player_test_support.h"

using namespace zindo;
using namespace zindo::player;
using namespace zindo::testing;

namespace {

class HostileClients : public ServerTest {};

}  // namespace

TEST_F(HostileClients, GameNamesThatLeaveTheMediaFolderAreRefused) {
    const QString o = bus_.create();
    ASSERT_FALSE(o.isEmpty());
    const QString outside = QDir::cleanPath(Home() + "../outside");
    const QString absolute = QDir::cleanPath(Home() + "../absolute");
    for (const QString& name : {QStringLiteral("../../outside"), QStringLiteral("..\\..\\outside"), absolute}) {
        EXPECT_EQ(bus_.pin(o, "B2SInit", {QString(), name}).type(), QDBusMessage::ReplyMessage) << qPrintable(name);
        EXPECT_EQ(bus_.pin(o, "Init", {2, name}).type(), QDBusMessage::ReplyMessage) << qPrintable(name);
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(absolute));
    EXPECT_FALSE(QFileInfo::exists(Home() + "driver-args.txt"));  // no driver was started for them

    // Other unknown names get their folder, as before.
    EXPECT_EQ(bus_.pin(o, "B2SInit", {QString(), QStringLiteral("q\"uo\"te")}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(QFileInfo(Home() + "ZNDVideos/q\"uo\"te").isDir());
    bus_.release(o);
}

int main(int argc, char** argv) {
    const int outer = RunInsideOwnSessionBus(argc, argv);
    if (outer >= 0) return outer;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
