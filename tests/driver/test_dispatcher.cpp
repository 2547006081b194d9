// The dispatcher: every message type to its screen operation, key order and missing keys,
// screen numbers, the hold and its delay queue, swallowed exceptions.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>

#include "common/clock.h"
#include "context/driver_context.h"
#include "context/driver_services.h"
#include "context/screen_table.h"
#include "driver/dispatcher.h"
#include "driver/message_types.h"
#include "fake_services.h"
#include "../support/desktop_standins.h"
#include "../support/trace_capture.h"

using namespace zindo;
using namespace zindo::driver;
using zindo::protocol::MsgType;
using zindo::testing::FakeServices;
using zindo::testing::RecordingScreen;

namespace {

class Dispatcher : public ::testing::Test {
protected:
    Dispatcher() : ctx(clock, hearing()), table(ctx.screens), services(table, &log), game(ctx, services, &log), d(ctx, services, game) {
        services.CreateScreenWindow(2);
        log.clear();
    }
    // Positional sounds as the context's sound system hears them.
    sound::SoundSystemOptions hearing() {
        sound::SoundSystemOptions options;
        options.heard = [this](const sound::EffectSoundRequest& r) {
            log.append(QString("Sound %1 %2 %3 %4 %5 %6").arg(r.name).arg(r.x).arg(r.y).arg(r.z).arg(r.volume).arg(r.special));
        };
        return options;
    }
    QStringList run(const QString& text) {
        log.clear();
        d.ProcessJSONMsg(text, false);
        return log;
    }
    common::ManualClock clock;
    context::DriverContext ctx;
    context::ScreenTable& table;
    QStringList log;
    FakeServices services;
    zindo::testing::RecordingGame game;
    CommandDispatcher d;
};

}  // namespace

namespace {

// One message of a type: {"mt":<type>, <rest>}. In the expected calls, "$" stands for the text.
struct TypeCase {
    MsgType type;
    const char* rest;
    QStringList calls;
    QString text() const { return QStringLiteral("{\"mt\":%1, %2}").arg(static_cast<int64_t>(type)).arg(QString::fromUtf8(rest)); }
    QStringList expected() const {
        QStringList out;
        for (const QString& c : calls) out.append(QString(c).replace(u'$', text()));
        return out;
    }
};

const TypeCase kTypeCases[] = {
    {MsgType::Init, R"("SN":5, "root": "MyGame")", {"Create 5", "InitRoot MyGame", "loadINISettings", "RunInitBatch media/"}},
    {MsgType::SetScreenEx, R"("SN":2,"x":10,"y":20,"width":300,"height":200,"popup":1)", {"SetScreenEx 10 20 300 200 1"}},
    {MsgType::HideWindow, R"("SN":2)", {"HideWindow"}},
    {MsgType::Hold, R"("dl":0)", {"EnableTimer"}},
    {MsgType::playlistadd, R"("SN":2, "play":"Attract","Sort":1,"Rest":30)", {"addPlayList Attract 1 30 100"}},
    {MsgType::playlistplay, R"("SN":2, "play":"Attract")", {"PlayList Attract|"}},
    {MsgType::playlistplayex, R"("SN":2, "play":"Attract","file":"a.mp4","Vol":80,"Force":5)", {"PlayListEx Attract|a.mp4 80 5 0 0 "}},
    {MsgType::PlayFunc, R"("SN":2, "Func":"pause")", {"pause"}},
    {MsgType::PlayFunc, R"("SN":2, "Func":"resume")", {"resume"}},
    {MsgType::PlayFunc, R"("SN":2, "Func":"stop")", {"stop"}},
    {MsgType::PlayFunc, R"("SN":2, "Func":"show")", {"show"}},
    {MsgType::PlayFunc, R"("SN":2, "Func":"hide")", {"hide"}},
    {MsgType::PlayFunc, R"("SN":2, "Func":"Pause")", {}},
    {MsgType::play, R"("SN":2, "play":"P","file":"f")", {"PlayVideoFile P|f"}},
    {MsgType::setAspect, R"("SN":2, "AWide":4, "AHeight":3)", {}},
    {MsgType::setVolume, R"("SN":2, "Vol":150)", {"SetVolume 150"}},
    {MsgType::SetLength, R"("SN":2, "LenS":5)", {"SetLengthSeconds 5"}},
    {MsgType::setVolumeCurrent, R"("SN":2, "Vol":40)", {"SetCurrentVolume 40"}},
    {MsgType::SetLoop, R"("SN":2, "LoopMode":1)", {"SetLoop 1"}},
    {MsgType::SetLoop, R"("SN":2, "LoopMode":2)", {"SetLoop 0"}},
    {MsgType::SetBackGround, R"("SN":2, "BackG":0)", {"SetBackgroundFile 1"}},
    {MsgType::SetBackGround, R"("SN":2, "BackG":7)", {"SetBackgroundFile 0"}},
    {MsgType::playevent, R"("SN":2, "play":"P","file":"","Vol":90,"priort":3,"playt":2,"sec":4,"spec":"x")", {"PlayListEx P| 90 3 2 4 x"}},
    {MsgType::SetPosVideo, R"("SN":2, "poss":1,"pose":2,"mode":0,"spec":"")", {}},
    {MsgType::Accepted, R"("SN":2)", {}},
    {MsgType::LabelInit, R"("SN":2)", {"initTextoverlay"}},
    {MsgType::LabelNew, R"("SN":2,"l":"L","f":"Arial","sz":20,"color":255,"angle":0,"xA":1,"yA":2,"xM":3,"yM":4,"pN":0,"Vis":1)",
     {"AddLabel L Arial 20 255 0 1 2 3 4 0 1"}},
    {MsgType::LabelSet, R"("SN":2,"l":"L","c":"Hi","vis":1,"sp":"")", {"SetLabel L Hi 1 "}},
    {MsgType::LabelShowPage, R"("SN":2,"pN":1,"sec":3,"sp":"s")", {"SetPageNum 1 3 s"}},
    {MsgType::ScriptMsg, R"("SN":0)", {}},
    {MsgType::CustomMsg, R"("SN":2,"FN":1)", {"Custom2 $"}},
    {MsgType::CustomMsg, R"("SN":25,"FN":1)", {}},
    {MsgType::SoundAdd, R"("SN":0,"ns":boom.wav,"fn":boom.wav,"vol":100,"sX":0.50,"sY":0.50,"sp":"")", {}},
    {MsgType::SoundPlay, R"("SN":0, "ns":boom.wav)", {}},
    {MsgType::ZnDSound, R"("SN":0,"ns":boom.wav,"sX":-10,"sY":0,"sZ":-5,"vol":100,"sp":"")", {"Sound boom.wav -10 0 -5 100 "}},
    // A sound name written without quotes may hold brackets.
    {MsgType::ZnDSound, R"("SN":0,"ns":fx[1]boom.wav,"sX":1,"sY":2,"sZ":3,"vol":100,"sp":"")", {"Sound fx[1]boom.wav 1 2 3 100 "}},
    {MsgType::B2SInit, R"("SN":0, "TN":"Table", "RN":"rom")", {"B2SInit Table|rom"}},
    // Ignored: absent window, screen out of range.
    {MsgType::setVolume, R"("SN":3, "Vol":1)", {}},
    {MsgType::playlistadd, R"("SN":20, "play":"A","Sort":0,"Rest":0)", {}},
    {MsgType::ZnDSound, R"("SN":-1,"ns":a,"sX":1,"sY":2,"sZ":3,"vol":100,"sp":"")", {}},
};

// The text without one key and its value.
QString withoutKey(const QString& text, const char* key) {
    QString out = text;
    out.remove(QRegularExpression(QStringLiteral(R"(\s*"%1"\s*:\s*("[^"]*"|[^,}]*)\s*,?)").arg(QString::fromLatin1(key))));
    return out;
}

}  // namespace

TEST_F(Dispatcher, EveryTypeReachesItsOperation) {
    for (const TypeCase& c : kTypeCases) EXPECT_EQ(run(c.text()), c.expected()) << c.text().toStdString();
    // Ignored: unknown type, a type beyond 32 bits, no "mt", no "SN", not an object.
    for (const char* text : {R"({"mt":77, "SN":2})", R"({"mt":4294967297, "SN":2, "root":"x"})", R"({"SN":2})",
                             R"({"mt":4})", "not json at all", "{"})
        EXPECT_TRUE(run(QString::fromUtf8(text)).isEmpty()) << text;
}

TEST_F(Dispatcher, EveryMessageTypeIsCoveredAndNeedsAllItsKeys) {
    run(QStringLiteral(R"({"mt":%1,"SN":2})").arg(static_cast<int64_t>(MsgType::LabelInit)));  // label texts need it
    for (const MessageType& entry : MessageTypes()) {
        const auto covered = std::find_if(std::begin(kTypeCases), std::end(kTypeCases), [&](const TypeCase& c) {
            return c.type == entry.def->type && !c.calls.isEmpty();
        });
        if (entry.call == nullptr || entry.def->type == MsgType::ScriptMsg) continue;
        ASSERT_NE(covered, std::end(kTypeCases)) << "no case acts on type " << static_cast<int64_t>(entry.def->type);
        for (int k = 0; k < entry.def->keyCount(); ++k) {
            const QString text = withoutKey(covered->text(), entry.def->keys[static_cast<size_t>(k)].name);
            ASSERT_NE(text, covered->text());
            EXPECT_TRUE(run(text).isEmpty()) << text.toStdString();
        }
    }
    // Every type the message set lists has a case, and no case names a type outside it.
    for (const MessageType& entry : MessageTypes())
        EXPECT_TRUE(std::any_of(std::begin(kTypeCases), std::end(kTypeCases), [&](const TypeCase& c) { return c.type == entry.def->type; }))
            << static_cast<int64_t>(entry.def->type);
    for (const TypeCase& c : kTypeCases) EXPECT_NE(FindMessageType(static_cast<int64_t>(c.type)), nullptr);
}

TEST_F(Dispatcher, FirstMissingKeyEndsTheMessage) {
    EXPECT_TRUE(run(R"({"mt":22, "SN":2, "play":"A","file":"f","Vol":80})").isEmpty());  // no "Force"
    EXPECT_TRUE(run(R"({"mt":3,"SN":2,"x":1,"y":1,"width":5,"height":5})").isEmpty());  // no "popup"
    // Type 1 without "root" creates nothing; with it, steps before a failure stay done.
    EXPECT_TRUE(run(R"({"mt":1, "SN":4})").isEmpty());
    // Label text only with an overlay.
    EXPECT_TRUE(run(R"({"mt":202,"SN":2,"l":"L","c":"Hi","vis":1,"sp":""})").isEmpty());
}

TEST_F(Dispatcher, ScriptMessagesOnlyWhileAScriptRuns) {
    EXPECT_TRUE(run(R"({"mt":300,"SN":0,"x":1})").isEmpty());
    ctx.game.setScriptActive(true);
    EXPECT_EQ(run(R"({"mt":300,"SN":0,"x":1})"), QStringList{R"(Script {"mt":300,"SN":0,"x":1})"});
}

TEST_F(Dispatcher, CustomCommandForAllScreensGoesToEachInSlotOrder) {
    services.CreateScreenWindow(0);
    services.CreateScreenWindow(7);
    EXPECT_EQ(run(R"({"mt":301,"SN":99,"FN":1})"),
              (QStringList{"Create 0", "Create 7", R"(Custom0 {"mt":301,"SN":99,"FN":1})", R"(Custom2 {"mt":301,"SN":99,"FN":1})",
                           R"(Custom7 {"mt":301,"SN":99,"FN":1})"})
                  .mid(2));
}

// A type-301 text is read once: every screen it goes to gets the same value, and a function
// of the whole driver runs once, on the driver, whatever screen the command names.
TEST_F(Dispatcher, CustomCommandIsReadOnceAndADriverFunctionRunsOnce) {
    services.CreateScreenWindow(0);
    auto* s0 = static_cast<RecordingScreen*>(table.at(0));
    auto* s2 = static_cast<RecordingScreen*>(table.at(2));
    run(R"({"mt":301,"SN":99,"FN":11,"VL":40})");
    ASSERT_NE(s0->lastCustom, nullptr);
    EXPECT_EQ(s0->lastCustom, s2->lastCustom) << "one value for every screen";

    zindo::testing::DesktopRecord record;
    ctx.directOutput.useLink(std::make_unique<zindo::testing::RecordingDirectOutput>(record));
    for (const char* text : {R"({"mt":301,"SN":99,"FN":200,"N1":"A","N2":"a.vpx","N3":"rom"})",
                             R"({"mt":301,"SN":99,"FN":202,"EL":"S12","EV":1})", R"({"mt":301,"SN":2,"FN":201})"})
        EXPECT_TRUE(run(text).isEmpty()) << text << ": no screen takes it";
    zindo::testing::AnswerDirectOutput(record, true);
    EXPECT_EQ(record.directOutputCalls, (QStringList{"Init(A,a.vpx,rom)", "UpdateNamedTableElement(S12,1)", "Finish()"}));
    // A driver function for a screen that is not open does nothing, as a screen function.
    EXPECT_TRUE(run(R"({"mt":301,"SN":5,"FN":200,"N1":"A","N2":"a.vpx","N3":"rom"})").isEmpty());
    EXPECT_EQ(record.directOutputCalls.size(), 3);
}

// What the dispatcher cannot carry out is traced: one line with the reason and the text's start.
TEST_F(Dispatcher, DroppedMessagesAreTraced) {
    zindo::testing::TraceCapture trace;
    const QString longText = QStringLiteral(R"({"mt":27,"SN":7,"Vol":1, "pad":")") + QString(200, u'x') + QStringLiteral(R"("})");
    const struct {
        QString text;
        const char* reason;
    } cases[] = {
        {"not json", "not a JSON object"},
        {R"({"SN":2})", "no integer \"mt\""},
        {R"({"mt":4})", "no integer \"SN\""},
        {R"({"mt":777,"SN":2})", "a type outside the message set"},
        {R"({"mt":4,"SN":20})", "no such screen number"},
        {longText, "no window on that screen"},
        {R"({"mt":27,"SN":2})", "a key of the type is missing"},
        {R"({"mt":301,"SN":2,"FN":13})", "no function of the custom commands"},
        {R"({"mt":301,"SN":2,"FN":"1"})", "no function of the custom commands"},
    };
    for (const auto& c : cases) {
        trace.clear();
        EXPECT_TRUE(run(c.text).isEmpty()) << c.text.toStdString();
        const QStringList lines = trace.lines();
        ASSERT_EQ(lines.size(), 1) << c.text.toStdString() << " traced " << lines.join(u'|').toStdString();
        const QString want = QStringLiteral("ProcessJSONMsg: text dropped (%1): %2").arg(QLatin1String(c.reason), c.text.left(80));
        EXPECT_TRUE(lines[0].endsWith(want)) << lines[0].toStdString();
    }
}

TEST_F(Dispatcher, ExceptionsInsideACommandAreSwallowed) {
    EXPECT_TRUE(run(R"({"mt":22, "SN":2, "play":"throw","file":"","Vol":1,"Force":1})").isEmpty());
    EXPECT_EQ(run(R"({"mt":4,"SN":2})"), QStringList{"HideWindow"});
}

TEST_F(Dispatcher, HoldDelaysCommandsAndReleasesThemInArrivalOrder) {
    EXPECT_EQ(run(R"({"mt":5,"dl":2000})"), QStringList{"EnableTimer"});
    EXPECT_EQ(d.MsgHoldMS(), 1999);
    run(R"({"mt":27,"SN":2,"Vol":1})");
    run(R"({"mt":27,"SN":2,"Vol":2})");
    run(R"({"mt":27,"SN":2,"Vol":3})");
    EXPECT_EQ(d.DelayedMsgQueue().size(), 3u);
    log.clear();
    for (int i = 0; i < 19; ++i) d.TickHold(100);
    EXPECT_TRUE(log.isEmpty());
    d.TickHold(100);  // the 2000 ms have passed: all three run in this tick, in order
    EXPECT_EQ(log, (QStringList{"SetVolume 1", "SetVolume 2", "SetVolume 3"}));
    EXPECT_TRUE(d.DelayedMsgQueue().empty());
    // The hold is over: commands run at once.
    EXPECT_EQ(run(R"({"mt":27,"SN":2,"Vol":4})"), QStringList{"SetVolume 4"});
}

TEST_F(Dispatcher, HoldValueArithmetic) {
    run(R"({"mt":5,"dl":1})");  // from the initial -1: 0, nothing is held
    EXPECT_EQ(d.MsgHoldMS(), 0);
    EXPECT_EQ(run(R"({"mt":27,"SN":2,"Vol":1})"), QStringList{"SetVolume 1"});
    run(R"({"mt":5,"dl":-1})");
    d.TickHold(100);
    EXPECT_EQ(d.MsgHoldMS(), -100);
    run(R"({"mt":5,"dl":50})");  // -50: still no hold
    EXPECT_EQ(run(R"({"mt":27,"SN":2,"Vol":2})"), QStringList{"SetVolume 2"});
}

TEST_F(Dispatcher, HoldCancelReleaseAndShorten) {
    run(R"({"mt":5,"dl":5000})");
    run(R"({"mt":27,"SN":2,"Vol":1})");
    // -1 drops everything held; the next tick ends the hold.
    run(R"({"mt":5,"dl":-1})");
    EXPECT_TRUE(d.DelayedMsgQueue().empty());
    log.clear();
    d.TickHold(100);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(run(R"({"mt":27,"SN":2,"Vol":9})"), QStringList{"SetVolume 9"});

    // 0 releases on the next tick, but later arrivals are held again.
    run(R"({"mt":5,"dl":3000})");
    run(R"({"mt":27,"SN":2,"Vol":1})");
    run(R"({"mt":5,"dl":0})");
    run(R"({"mt":27,"SN":2,"Vol":2})");
    log.clear();
    d.TickHold(100);
    EXPECT_EQ(log, QStringList{"SetVolume 1"});
    EXPECT_EQ(d.DelayedMsgQueue().size(), 1u);

    // Another negative value shortens what is held; remaining exactly 0 waits one more tick.
    run(R"({"mt":5,"dl":-2700})");  // the held entry had 2800 left: 100 now, 0 after a tick
    log.clear();
    d.TickHold(100);
    EXPECT_TRUE(log.isEmpty());
    d.TickHold(100);
    EXPECT_EQ(log, QStringList{"SetVolume 2"});
}
