// The automation server end to end on its own session bus: every command template as the
// driver receives it, the legacy route's counter, driver launch and greeting, the lifetime of
// objects (release, a client killed, the last release ending driver and server), local answers
// and bad calls.
#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QDBusPendingCall>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>

#include "platform/endpoint.h"
#include "player/registration.h"
#include "player_test_support.h"

using namespace zindo;
using namespace zindo::player;
using namespace zindo::testing;

namespace {

// Adds nothing to ServerTest; the tests below use its bus_ helper, Home(), driverLines(),
// driverGot() and serverRuns().
class PlayerServer : public ServerTest {};

// One call on a pin display object: the method name, its arguments in bus order, and the single
// text the driver must receive for it.
struct Call {
    const char* method;
    QVariantList args;
    const char* expected;  // the text the driver receives; nullptr: nothing
};

}  // namespace

// The expected list is built in call order, so the driver must receive each text in the same order
// the calls were made, with nothing extra between them.
TEST_F(PlayerServer, EveryTemplateReachesTheDriverExactly) {
    // Create returns the new object's path; an empty path means Create failed, and every later
    // call would then go nowhere.
    const QString o = bus_.create();
    ASSERT_FALSE(o.isEmpty());
    ASSERT_EQ(bus_.pin(o, "B2SInit", {QString(), QStringLiteral("Demo")}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ReadLines(Home() + "driver-args.txt"), QStringList{"/zndplayer"});  // launched, not greeted

    // Mixes umlauts, double quotes, CJK and an emoji, so LabelSet is checked both for UTF-8
    // passing through and for the doubling of inner quotes.
    const QString caption = QString::fromUtf8("Grüße \"1\" 日本 🎰");
    // Texts are quoted except the sound name and file, SoundAdd writes two decimals so -2.255
    // becomes -2.25, play keeps its backslash as given, and playlistplayex doubles the inner
    // quote. The 100 KiB label and the empty SendMSG send nothing, and screen 99 is passed on
    // unchanged.
    const std::vector<Call> calls = {
        {"Init", {2, "Demo"}, R"({"mt":1, "SN":2, "root": "Demo"})"},
        {"playlistadd", {2, "Attract", 1, 30}, R"({"mt":20, "SN":2, "play":"Attract","Sort":1,"Rest":30})"},
        {"playlistplay", {2, "Attract"}, R"({"mt":21, "SN":2, "play":"Attract"})"},
        {"playlistplayex", {2, "At\"tract", "", 100, 5}, R"({"mt":22, "SN":2, "play":"At""tract","file":"","Vol":100,"Force":5})"},
        {"play", {3, "Attract", "a b\\c.mp4"}, R"({"mt":24, "SN":3, "play":"Attract","file":"a b\c.mp4"})"},
        {"setWidth", {2, 640}, nullptr},
        {"setHeight", {2, 480}, nullptr},
        {"setPosX", {2, 1}, nullptr},
        {"setPosY", {2, 1}, nullptr},
        {"setAspect", {2, 16, 9}, R"({"mt":26, "SN":2, "AWide":16, "AHeight":9})"},
        {"setVolume", {2, 80}, R"({"mt":27, "SN":2, "Vol":80})"},
        {"playpause", {2}, R"({"mt":23, "SN":2, "Func":"pause"})"},
        {"playresume", {2}, R"({"mt":23, "SN":2, "Func":"resume"})"},
        {"playstop", {2}, R"({"mt":23, "SN":2, "Func":"stop"})"},
        {"put_isPlaying", {2, 1}, nullptr},
        {"SetLength", {2, 10}, R"({"mt":28, "SN":2, "LenS":10})"},
        {"SetLoop", {2, 1}, R"({"mt":30, "SN":2, "LoopMode":1})"},
        {"SetBackGround", {2, 0}, R"({"mt":31, "SN":2, "BackG":0})"},
        {"BlockPlay", {2, 1}, nullptr},
        {"SetScreen", {2}, nullptr},
        {"SetScreenEx", {2, 10, 20, 640, 360, 1}, R"({"mt":3,"SN":2,"x":10,"y":20,"width":640,"height":360,"popup":1})"},
        {"put_SN", {5}, nullptr},
        {"B2SData", {"W25", 1}, "*W25=1"},
        {"put_B2SFilter", {"x"}, nullptr},
        {"Show", {1}, R"({"mt":23, "SN":1, "Func":"show"})"},
        {"Hide", {1}, R"({"mt":23, "SN":1, "Func":"hide"})"},
        {"SendMSG", {R"({"mt":99,"SN":0})"}, R"({"mt":99,"SN":0})"},
        {"LabelNew", {2, "Score", "Arial", 24, 255, 0, 1, 2, 3, 4, 1, 1},
         R"({"mt":201,"SN":2,"l":"Score","f":"Arial","sz":24,"color":255,"angle":0,"xA":1,"yA":2,"xM":3,"yM":4,"pN":1,"Vis":1})"},
        {"LabelSet", {2, "Score", caption, 1, ""}, nullptr},  // checked below: non-ASCII
        {"LabelSetEx", {}, nullptr},
        {"LabelShowPage", {2, 1, 5, "x"}, R"({"mt":204,"SN":2,"pN":1,"sec":5,"sp":"x"})"},
        {"LabelInit", {2}, R"({"mt":200, "SN":2})"},
        {"put_GetGame", {"x"}, nullptr},
        {"put_GetRoot", {"x"}, nullptr},
        {"SoundAdd", {"boom", "boom.wav", 90, 1.5, -2.255, "p"}, R"({"mt":400,"SN":0,"ns":boom,"fn":boom.wav,"vol":90,"sX":1.50,"sY":-2.25,"sp":"p"})"},
        {"SoundPlay", {"boom"}, R"({"mt":401, "SN":0, "ns":boom})"},
        {"ZnDSound", {"boom", -10, 0, -5, 100, ""}, R"({"mt":402,"SN":0,"ns":boom,"sX":-10,"sY":0,"sZ":-5,"vol":100,"sp":""})"},
        {"setVolumeCurrent", {2, 50}, R"({"mt":29, "SN":2, "Vol":50})"},
        {"playevent", {2, "Attract", "f.mp4", 100, 5, 6, 10, "s"},
         R"({"mt":32, "SN":2, "play":"Attract","file":"f.mp4","Vol":100,"priort":5,"playt":6,"sec":10,"spec":"s"})"},
        {"SetPosVideo", {2, 1, 2, 3, "s"}, R"({"mt":33, "SN":2, "poss":1,"pose":2,"mode":3,"spec":"s"})"},
        // Bad input never reaches the driver as broken JSON.
        {"LabelSet", {2, "Big", QString(100 * 1024, u'x'), 1, ""}, nullptr},
        {"SendMSG", {""}, nullptr},
        {"playlistplay", {99, "x"}, R"({"mt":21, "SN":99, "play":"x"})"},
    };
    // B2SInit above already sent the greeting and ZNDC, so they come first, ahead of every call's
    // text.
    QStringList expected = {R"({"mt":1000, "SN":0, "TN":"", "RN":"Demo"})", "ZNDC"};
    for (const Call& c : calls) {
        const QDBusMessage reply = bus_.pin(o, c.method, c.args);
        // Every call must get a reply, including calls that send nothing to the driver.
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.method << ": " << qPrintable(reply.errorMessage());
        if (c.expected) expected << QString::fromUtf8(c.expected);
        // Only the Score label adds a text; the Big label's call matches the method but not the
        // name, so it expects nothing. The caption's quote characters are doubled, so "1" becomes
        // ""1"".
        if (QLatin1String(c.method) == u"LabelSet" && c.args.value(1) == "Score")
            expected << QStringLiteral(R"({"mt":202,"SN":2,"l":"Score","c":"%1","vis":1,"sp":""})").arg(QString(caption).replace("\"", "\"\""));
    }
    // The wait needs only enough lines; the exact comparison after it catches any extra, missing
    // or reordered text.
    ASSERT_TRUE(WaitFor([&] { return driverLines().size() >= expected.size(); }));
    EXPECT_EQ(driverLines(), expected);

    // Answered by the server itself.
    EXPECT_EQ(bus_.pin(o, "get_B2SFilter").arguments().value(0).toString(), "W25,");
    EXPECT_EQ(bus_.pin(o, "get_B2SDisplays").arguments().value(0).toString(), R"({ "S0": "Show","S2": "Show", "mt": "1" })");
    // The game folder is Home()/ZNDVideos/ plus the root name Demo given to B2SInit and Init;
    // GetRoot is the same path without the name.
    EXPECT_EQ(bus_.pin(o, "get_GetGame").arguments().value(0).toString(), Home() + "ZNDVideos/Demo");
    EXPECT_EQ(bus_.pin(o, "get_GetRoot").arguments().value(0).toString(), Home() + "ZNDVideos/");
    // The version must be three dot-separated groups of digits, such as 1.5.0.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(bus_.pin(o, "GetVersion").arguments().value(0).toString()).hasMatch());
    EXPECT_EQ(bus_.pin(o, "get_SN").arguments().value(0).toInt(), 0);

    // Releasing the only object says goodbye, ends the driver and, as the bus started the
    // server, the server.
    EXPECT_EQ(bus_.release(o).type(), QDBusMessage::ReplyMessage);
    // Read without waiting, so ZNDX must already be in the driver's lines when Release replies; it
    // sits right after the last expected text.
    EXPECT_EQ(driverLines().value(expected.size()), "ZNDX");
}

TEST_F(PlayerServer, ScreenStatusAndGameValuesAreAnsweredLocally) {
    const QString o = bus_.create();
    // Asks whether screen n is playing; the answer is -1, 0 or 1.
    auto isPlaying = [&](int n) { return bus_.pin(o, "get_isPlaying", {n}).arguments().value(0).toInt(); };
    // Before any status report, screens 30 and -1 answer -1 and screen 5 answers 0; the checks
    // below show that 29 is accepted and 30 is not.
    EXPECT_EQ(isPlaying(30), -1);
    EXPECT_EQ(isPlaying(-1), -1);
    EXPECT_EQ(isPlaying(5), 0);
    EXPECT_EQ(bus_.pin(o, "get_B2SFilter").arguments().value(0).toString(), "EMPTY");  // before any B2SInit

    // Posts to the server's own endpoint the status texts a driver would send: MT 2 reports for
    // screens 5, 29 and 30, an MT 3 report for screen 6, and one unparsable text that must not
    // stop the rest.
    platform::EndpointClient server("ZNDMainForm");
    for (const char* status : {R"({"MT":2, "SN":5 , "ST":1 })", R"({"MT":2, "SN":29 , "ST":1 })", R"({"MT":2, "SN":30 , "ST":1 })",
                               R"({"MT":3, "SN":6 , "ST":1 })", "MT garbage {"})
        ASSERT_EQ(server.postPipeMsg(status), platform::SendResult::Delivered);
    // Reports are handled asynchronously, so only screen 5 is waited for; the checks after it rely
    // on the later texts being handled by the time screen 5 reads 1.
    EXPECT_TRUE(WaitFor([&] { return isPlaying(5) == 1; }));
    EXPECT_EQ(isPlaying(29), 1);
    // Screen 30 stays -1 even after an ST 1 report for it.
    EXPECT_EQ(isPlaying(30), -1);
    // An MT 3 report does not mark screen 6 as playing.
    EXPECT_EQ(isPlaying(6), 0);

    // Game values from files: the user's data folder (3) and the game folder (6).
    const QString data = qEnvironmentVariable("XDG_DATA_HOME") + "/";
    // The number has spaces around it and CRLF line ends, and a second line follows; the test
    // expects 42. A file whose first line is not a number gives -2, and a missing file gives -1.
    WriteFile(data + "score.txt", " 42 \r\nnext\r\n");
    WriteFile(data + "words.txt", "abc\r\n");
    WriteFile(Home() + "ZNDVideos/Demo/balls.txt", "3\n");
    // Sets the game root to Demo, so the folder lookup (6) finds ZNDVideos/Demo/balls.txt.
    bus_.pin(o, "Init", {2, "Demo"});
    // Calls get_GameUpdate with a window title, a function number, a zero and an extra text such
    // as a file name.
    auto update = [&](const char* title, int func, const char* extra) {
        return bus_.pin(o, "get_GameUpdate", {QString(title), func, 0, QString(extra)}).arguments().value(0).toInt();
    };
    EXPECT_EQ(update("X", 3, "nofile.txt"), -1);
    EXPECT_EQ(update("X", 3, "score.txt"), 42);
    EXPECT_EQ(update("X", 3, "words.txt"), -2);
    // The leading slash is part of the name joined to the game folder.
    EXPECT_EQ(update("X", 6, "/balls.txt"), 3);
    // Function 0 with a title no window has answers 0; the grab test below expects 1 for a title
    // that exists.
    EXPECT_EQ(update("No such window", 0, ""), 0);
    bus_.release(o);
}

TEST_F(PlayerServer, LegacyRouteNumbersMessagesAndWrapsAfter10000) {
    // The game names an older driver, which only takes posted texts.
    InstallFakeDriver("OldDisplay", "1.5.0");
    // The ini in the game folder names OldDisplay.exe, so the server takes the legacy route to
    // that driver instead of the default one.
    WriteFile(Home() + "ZNDVideos/Demo/useZnDDriver.ini", "[ZINDO]\r\nDriver=OldDisplay.exe\r\n");
    const QString o = bus_.create();
    bus_.pin(o, "B2SInit", {QString(), QStringLiteral("Demo")});
    ASSERT_TRUE(driverGot("ZNDC"));
    EXPECT_EQ(driverLines().value(0), R"({"mt":1000, "SN":0, "TN":"", "RN":"Demo","qi":1})");

    // 9,999 more numbered texts: 3 .. 10000, then the count starts again at 1.
    QList<QDBusPendingCall> pending;
    // Sent asynchronously, each with a 60 s timeout, so the server receives them back to back
    // instead of one round trip at a time.
    for (int i = 0; i < 9999; ++i) {
        QDBusMessage msg = QDBusMessage::createMethodCall(kBusName, o, kPinDisplayInterface, "playlistplay");
        msg.setArguments({2, "Attract"});
        pending << bus_.connection().asyncCall(msg, 60000);
    }
    // Only the last pending call is waited for, for up to 120 s.
    ASSERT_TRUE(WaitFor([&] { return pending.back().isFinished(); }, 120000));
    // 10001 lines in all: the greeting, ZNDC and the 9999 playlistplay texts.
    ASSERT_TRUE(WaitFor([&] { return driverLines().size() >= 10001; }, 60000));
    const QStringList lines = driverLines();
    // A playlistplay at index i carries qi i+1: index 2 has 3 and index 9999 has 10000. Index
    // 10000 would be 10001, so it starts again at 1.
    EXPECT_EQ(lines.value(2), R"({"mt":21, "SN":2, "play":"Attract","qi":3})");
    EXPECT_EQ(lines.value(9999), R"({"mt":21, "SN":2, "play":"Attract","qi":10000})");
    EXPECT_EQ(lines.value(10000), R"({"mt":21, "SN":2, "play":"Attract","qi":1})");
    bus_.release(o);
}

TEST_F(PlayerServer, ARunningDriverIsGreetedInsteadOfStarted) {
    QProcess driver;
    // driverLines reads this file, which receives everything the listener gets on the driver's
    // endpoint.
    driver.setStandardOutputFile(Home() + "driver.txt");
    driver.start(ZINDO_BIN_DIR "/zindo-msg", {"listen", "ZindoDisplayMain"});
    // The endpoint must exist before B2SInit, so the server finds a driver already running and
    // does not start one.
    ASSERT_TRUE(WaitFor([] { return platform::EndpointExists("ZindoDisplayMain"); }));

    const QString o = bus_.create();
    QDBusMessage msg = QDBusMessage::createMethodCall(kBusName, o, kPinDisplayInterface, "B2SInit");
    msg.setArguments({QString(), QStringLiteral("Demo")});
    // Asynchronous because the reply is expected only after the driver answers the greeting below.
    QDBusPendingCall init = bus_.connection().asyncCall(msg, 30000);
    // The running driver is first sent HI.
    ASSERT_TRUE(driverGot("HI"));
    // Posts the driver's answer to the server's endpoint; the test expects B2SInit to finish only
    // after it, without an error.
    platform::EndpointClient("ZNDMainForm").postPipeMsg("DriverStartedX");
    ASSERT_TRUE(WaitFor([&] { return init.isFinished(); }));
    EXPECT_FALSE(init.isError());
    bus_.pin(o, "playlistplay", {2, "Attract"});
    ASSERT_TRUE(driverGot(R"({"mt":21, "SN":2, "play":"Attract"})"));
    // HI first, then the same greeting and ZNDC a launched driver gets, then the later call's
    // text.
    EXPECT_EQ(driverLines(), QStringList({"HI", R"({"mt":1000, "SN":0, "TN":"", "RN":"Demo"})", "ZNDC", R"({"mt":21, "SN":2, "play":"Attract"})"}));
    EXPECT_FALSE(QFile::exists(Home() + "driver-args.txt"));  // nothing was started

    // Releasing the only object sends the driver its close request.
    bus_.release(o);
    EXPECT_TRUE(driver.waitForFinished(10000));  // the close request ended it
}

TEST_F(PlayerServer, ADriverThatDiedIsStartedAgainByTheNextInitialisation) {
    const QString o = bus_.create();
    bus_.pin(o, "B2SInit", {QString(), QStringLiteral("Demo")});
    ASSERT_TRUE(driverGot("ZNDC"));
    platform::EndpointClient("ZindoDisplayMain").postClose();  // the driver ends behind the server's back
    // Waits until the endpoint is gone, so the next Init sees no driver and starts one.
    ASSERT_TRUE(WaitFor([] { return !platform::EndpointExists("ZindoDisplayMain"); }));
    // Drops the first driver's text, so the check below sees only what the new driver received.
    QFile::remove(Home() + "driver.txt");
    // Init, not only B2SInit, starts the driver again when it is missing.
    bus_.pin(o, "Init", {2, QStringLiteral("Demo")});
    ASSERT_TRUE(driverGot(R"({"mt":1, "SN":2, "root": "Demo"})"));
    // The new driver counts this client again, so its release ends it.
    EXPECT_EQ(driverLines(), QStringList({R"({"mt":1000, "SN":0, "TN":"", "RN":"Demo"})", "ZNDC", R"({"mt":1, "SN":2, "root": "Demo"})"}));
    // Two lines, one for each launch.
    EXPECT_EQ(ReadLines(Home() + "driver-args.txt").size(), 2);
    bus_.release(o);
    EXPECT_TRUE(driverGot("ZNDX"));
}

// The last release gives up the bus name first and then ends the driver; meanwhile a client's
// Create starts a new server, which must wait for the ending one's endpoint instead of failing.
// A driver window nobody started keeps the ending server in its wait for about three seconds.
TEST_F(PlayerServer, AServerStartedWhileTheLastOneEndsWaitsForItsEndpoint) {
    QProcess driver;
    // A listener on the driver's endpoint that no server started.
    driver.start(ZINDO_BIN_DIR "/zindo-msg", {"listen", "ZindoDisplayMain"});
    ASSERT_TRUE(WaitFor([] { return platform::EndpointExists("ZindoDisplayMain"); }));
    // The release is answered only once the ending server's wait is over: not waited for here.
    QDBusMessage release = QDBusMessage::createMethodCall(kBusName, kFactoryPath, kFactoryInterface, "Release");
    release.setArguments({QVariant::fromValue(QDBusObjectPath(bus_.create()))});
    const QDBusPendingCall releasing = bus_.connection().asyncCall(release, 30000);
    // The ending server gives up the bus name before it has finished ending.
    ASSERT_TRUE(WaitFor([&] { return !bus_.serverRuns(); }));
    ASSERT_TRUE(platform::EndpointExists("ZNDMainForm"));  // still ending

    // This Create starts a new server while the old one still holds the endpoint; it must still
    // return a path under the objects path.
    const QString o = bus_.create();
    ASSERT_TRUE(o.startsWith(kObjectsPath)) << qPrintable(o);
    EXPECT_EQ(bus_.pin(o, "GetVersion").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(driver.waitForFinished(10000));  // the ending server's close request
    // The earlier Release is answered once the ending server's wait is over.
    EXPECT_TRUE(WaitFor([&] { return releasing.isFinished(); }));
    bus_.release(o);
}

TEST_F(PlayerServer, AClientKilledWithoutReleaseStillLetsGo) {
    QProcess ctl;
    // zindo-ctl reads commands from standard input, one per line, when given "-".
    ctl.start(ZINDO_BIN_DIR "/zindo-ctl", {"-"});
    ASSERT_TRUE(ctl.waitForStarted());
    ctl.write("B2SInit \"\" Demo\n");
    ASSERT_TRUE(driverGot("ZNDC"));
    ::kill(static_cast<pid_t>(ctl.processId()), SIGKILL);
    ctl.waitForFinished();
    EXPECT_TRUE(driverGot("ZNDX"));
}

TEST_F(PlayerServer, BadCallsGetBusErrorsAndTheServerGoesOn) {
    const QString o = bus_.create();
    // One bad call: the object path, method, arguments and the error name the bus reply must
    // carry.
    struct Bad {
        QString path;
        const char* method;
        QVariantList args;
        const char* error;
    };
    // In order: an unknown method, a text where a number is expected, too few arguments, a
    // negative grab size, a grab size too large, and an object path that was never created.
    const std::vector<Bad> bad = {
        {o, "NoSuchMethod", {}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {o, "get_isPlaying", {"five"}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {o, "playlistplayex", {2, "Attract"}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {o, "GrabDC", {-1, 3, "x"}, "org.zindo.ZindoPlayer.Error"},
        {o, "GrabDC2", {100000, 100000, "x"}, "org.zindo.ZindoPlayer.Error"},
        {QString(kObjectsPath) + "/999", "GetVersion", {}, "org.freedesktop.DBus.Error.UnknownObject"},
    };
    for (const Bad& b : bad) {
        const QDBusMessage reply = bus_.pin(b.path, b.method, b.args);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << b.method;
        EXPECT_EQ(reply.errorName(), b.error) << b.method;
    }
    // Releasing an object that does not exist also answers with an error.
    EXPECT_EQ(bus_.release(QString(kObjectsPath) + "/999").type(), QDBusMessage::ErrorMessage);
    // A 0 × 0 grab is not an error; it returns an empty list.
    EXPECT_EQ(bus_.pin(o, "GrabDC", {0, 0, "x"}).arguments().value(0).toList().size(), 0);
    // After all the errors, the same object still answers.
    EXPECT_EQ(bus_.pin(o, "GetVersion").type(), QDBusMessage::ReplyMessage);
    bus_.release(o);
}

TEST_F(PlayerServer, NamedObjectsLiveUntilReleased) {
    const auto named = [&](const char* name) {
        // CreateNamed returns the path of the object for that name, so the same name gives the
        // same path.
        return bus_.call(kFactoryPath, kFactoryInterface, "CreateNamed", {QString(name)}).arguments().value(0).value<QDBusObjectPath>().path();
    };
    const QString a = named("table");
    EXPECT_EQ(named("table"), a);
    const QString b = named("other");
    EXPECT_NE(a, b);
    bus_.release(a);
    EXPECT_TRUE(bus_.serverRuns());  // one object is left
    bus_.release(b);
}

TEST_F(PlayerServer, GrabsTheFirstWindowFoundScaledInRowOrder) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    // 4 × 3 blocks of 10 × 10 pixels, each its own colour.
    auto colour = [](int col, int row) { return QColor(20 + col * 60, 30 + row * 100, 200 - col * 40 - row * 20); };
    QWidget target;
    target.setWindowTitle("ZindoGrabTarget");
    // 40 × 30 pixels holds exactly 4 × 3 blocks of 10 pixels.
    target.setFixedSize(40, 30);
    // The filter paints every pixel, so no background fill is needed.
    target.setAutoFillBackground(false);
    struct Painter : QObject {
        std::function<QColor(int, int)> colour;
        bool eventFilter(QObject* o, QEvent* e) override {
            // Returns true after painting, so the widget's own paint step does not run.
            if (e->type() != QEvent::Paint) return false;
            QPainter p(static_cast<QWidget*>(o));
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) p.fillRect(c * 10, r * 10, 10, 10, colour(c, r));
            return true;
        }
    } painter;
    painter.colour = colour;
    target.installEventFilter(&painter);
    target.show();
    QThread::msleep(300);
    // A condition that never holds turns WaitFor into a 500 ms wait, giving the window time to
    // appear and be painted.
    WaitFor([] { return false; }, 500);

    const QString o = bus_.create();
    // 1: a window with this title was found.
    EXPECT_EQ(bus_.pin(o, "get_GameUpdate", {"ZindoGrabTarget", 0, 0, ""}).arguments().value(0).toInt(), 1);
    // The 4 × 3 grab returns 12 values, one per block, left to right and then top to bottom.
    const QVariantList pixels = qdbus_cast<QVariantList>(bus_.pin(o, "GrabDC", {4, 3, "ZindoGrabTarget"}).arguments().value(0));
    ASSERT_EQ(pixels.size(), 12);
    // A later call with another title still grabs the first window.
    const QList<uint> pixels2 = qdbus_cast<QList<uint>>(bus_.pin(o, "GrabDC2", {4, 3, "Another title"}).arguments().value(0));
    ASSERT_EQ(pixels2.size(), 12);
    for (int i = 0; i < 12; ++i) {
        const QColor want = colour(i % 4, i / 4);
        // An entry may arrive wrapped in a QDBusVariant; it is unwrapped before it is read as a
        // number.
        const QVariant item = pixels[i].canConvert<QDBusVariant>() ? pixels[i].value<QDBusVariant>().variant() : pixels[i];
        const int got = item.toInt();
        // Each value packs red in the low byte, green in the next and blue in the third; a
        // difference of 2 per channel is allowed.
        EXPECT_NEAR(got & 0xFF, want.red(), 2) << i;
        EXPECT_NEAR((got >> 8) & 0xFF, want.green(), 2) << i;
        EXPECT_NEAR((got >> 16) & 0xFF, want.blue(), 2) << i;
        // GrabDC2 returns the same values as unsigned numbers.
        EXPECT_EQ(pixels2[i], static_cast<uint>(got)) << i;
    }
    bus_.release(o);
}

TEST(PlayerSwitches, AreReadWithEitherPrefixInAnyCase) {
    // Switch names match with "/" or "-" and in any case, and the per-user forms map to the same
    // switch. A name without a prefix or with extra letters is None, and a switch is found even
    // after another argument.
    const std::vector<std::pair<QStringList, ServerSwitch>> cases = {
        {{"/regserver"}, ServerSwitch::RegServer},       {{"-RegServerPerUser"}, ServerSwitch::RegServer},
        {{"/UNREGSERVER"}, ServerSwitch::UnregServer},   {{"-unregserverperuser"}, ServerSwitch::UnregServer},
        {{"-Embedding"}, ServerSwitch::Embedding},       {{"/automation"}, ServerSwitch::Embedding},
        {{"regserver"}, ServerSwitch::None},             {{"/regserverx"}, ServerSwitch::None},
        {{}, ServerSwitch::None},                        {{"x", "-embedding"}, ServerSwitch::Embedding},
    };
    for (const auto& [args, want] : cases) EXPECT_EQ(ParseServerSwitch(args), want) << qPrintable(args.join(' '));
    // The activation file written at the start of this run names the server.
    QFile f(ActivationFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The activation file names the bus service and starts the server with -Embedding.
    EXPECT_TRUE(text.contains("Name=org.zindo.ZindoPlayer\n"));
    EXPECT_TRUE(text.contains("/ZindoPlayer\" -Embedding\n"));
}

int main(int argc, char** argv) {
    // A result of zero or more is returned as the exit code; a negative result means the tests run
    // in this process, on the private bus.
    const int outer = RunInsideOwnSessionBus(argc, argv);
    if (outer >= 0) return outer;
    // Chosen before QApplication is built: offscreen with no X display, xcb otherwise, so the grab
    // test can find real windows.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    else qputenv("QT_QPA_PLATFORM", "xcb");
    // A QApplication, not just a core application, is needed for the QWidget in the grab test.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
