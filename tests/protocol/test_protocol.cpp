// The message set as a contract: every text the automation server can write, from each
// template of the set, has exactly its bytes, and the driver's table reads it back with the
// dispatcher's reader and key reading.
#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>
#include <optional>
#include <vector>

#include "common/json.h"
#include "driver/message_types.h"
#include "protocol/command.h"
#include "protocol/message_set.h"
#include "protocol/message_text.h"

using namespace zindo;
using protocol::Quote;
using protocol::TemplateArg;
using W = protocol::Writer;

namespace {

struct WriteCase {
    W writer;
    std::vector<TemplateArg> args;  // as the server passes them: "SN" first, texts quoted but "ns" and "fn"
    const char* text;               // the bytes written
    // What the driver reads: "SN" and then each key of the type in reading order, as
    // "key=value" joined by blanks; nullptr: the text is unreadable and the message is dropped.
    const char* read;
};

const WriteCase kWriteCases[] = {
    {W::Init, {2, Quote("Demo")}, R"({"mt":1, "SN":2, "root": "Demo"})", "SN=2 root=Demo"},
    {W::SetScreenEx, {2, 10, 20, 640, 360, 1}, R"({"mt":3,"SN":2,"x":10,"y":20,"width":640,"height":360,"popup":1})",
     "SN=2 x=10 y=20 width=640 height=360 popup=1"},
    {W::playlistadd, {2, Quote("Attract"), 1, 30}, R"({"mt":20, "SN":2, "play":"Attract","Sort":1,"Rest":30})",
     "SN=2 play=Attract Sort=1 Rest=30"},
    {W::playlistplay, {2, Quote("Attract")}, R"({"mt":21, "SN":2, "play":"Attract"})", "SN=2 play=Attract"},
    {W::playlistplayex, {2, Quote("Attract"), Quote("a.mp4"), 100, 5},
     R"({"mt":22, "SN":2, "play":"Attract","file":"a.mp4","Vol":100,"Force":5})", "SN=2 play=Attract file=a.mp4 Vol=100 Force=5"},
    {W::playpause, {1}, R"({"mt":23, "SN":1, "Func":"pause"})", "SN=1 Func=pause"},
    {W::playresume, {1}, R"({"mt":23, "SN":1, "Func":"resume"})", "SN=1 Func=resume"},
    {W::playstop, {1}, R"({"mt":23, "SN":1, "Func":"stop"})", "SN=1 Func=stop"},
    {W::Show, {1}, R"({"mt":23, "SN":1, "Func":"show"})", "SN=1 Func=show"},
    {W::Hide, {1}, R"({"mt":23, "SN":1, "Func":"hide"})", "SN=1 Func=hide"},
    {W::play, {3, Quote("Attract"), Quote("b.mp4")}, R"({"mt":24, "SN":3, "play":"Attract","file":"b.mp4"})",
     "SN=3 play=Attract file=b.mp4"},
    {W::setAspect, {2, 16, 9}, R"({"mt":26, "SN":2, "AWide":16, "AHeight":9})", "SN=2 AWide=16 AHeight=9"},
    {W::setVolume, {2, 80}, R"({"mt":27, "SN":2, "Vol":80})", "SN=2 Vol=80"},
    {W::SetLength, {2, 10}, R"({"mt":28, "SN":2, "LenS":10})", "SN=2 LenS=10"},
    {W::setVolumeCurrent, {2, 50}, R"({"mt":29, "SN":2, "Vol":50})", "SN=2 Vol=50"},
    {W::SetLoop, {2, 1}, R"({"mt":30, "SN":2, "LoopMode":1})", "SN=2 LoopMode=1"},
    {W::SetBackGround, {2, 0}, R"({"mt":31, "SN":2, "BackG":0})", "SN=2 BackG=0"},
    {W::playevent, {2, Quote("Attract"), Quote("f.mp4"), 100, 5, 6, 10, Quote("s")},
     R"({"mt":32, "SN":2, "play":"Attract","file":"f.mp4","Vol":100,"priort":5,"playt":6,"sec":10,"spec":"s"})",
     "SN=2 play=Attract file=f.mp4 Vol=100 priort=5 playt=6 sec=10 spec=s"},
    {W::SetPosVideo, {2, 1, 2, 3, Quote("s")}, R"({"mt":33, "SN":2, "poss":1,"pose":2,"mode":3,"spec":"s"})", "SN=2"},
    {W::LabelInit, {2}, R"({"mt":200, "SN":2})", "SN=2"},
    {W::LabelNew, {2, Quote("Score"), Quote("Arial"), 24, 255, 0, 1, 2, 3, 4, 1, 1},
     R"({"mt":201,"SN":2,"l":"Score","f":"Arial","sz":24,"color":255,"angle":0,"xA":1,"yA":2,"xM":3,"yM":4,"pN":1,"Vis":1})",
     "SN=2 l=Score f=Arial sz=24 color=255 angle=0 xA=1 yA=2 xM=3 yM=4 pN=1 Vis=1"},
    {W::LabelSet, {2, Quote("Score"), Quote("Grüße 日本 🎰"), 1, Quote("")},
     R"({"mt":202,"SN":2,"l":"Score","c":"Grüße 日本 🎰","vis":1,"sp":""})", "SN=2 l=Score c=Grüße 日本 🎰 vis=1 sp="},
    {W::LabelShowPage, {2, 1, 5, Quote("x")}, R"({"mt":204,"SN":2,"pN":1,"sec":5,"sp":"x"})", "SN=2 pN=1 sec=5 sp=x"},
    // Sound names go in bare; "%f" has two decimals and a "." in every locale.
    {W::SoundAdd, {0, QString("boom"), QString("boom.wav"), 90, 1.5, -2.255, Quote("p")},
     R"({"mt":400,"SN":0,"ns":boom,"fn":boom.wav,"vol":90,"sX":1.50,"sY":-2.25,"sp":"p"})", "SN=0"},
    {W::SoundPlay, {0, QString("boom")}, R"({"mt":401, "SN":0, "ns":boom})", "SN=0"},
    {W::ZnDSound, {0, QString("fx[1]boom.wav"), -10, 0, -5, 100, Quote("")},
     R"({"mt":402,"SN":0,"ns":fx[1]boom.wav,"sX":-10,"sY":0,"sZ":-5,"vol":100,"sp":""})",
     "SN=0 ns=fx[1]boom.wav sX=-10 sY=0 sZ=-5 vol=100 sp="},
    {W::B2SInit, {0, Quote(""), Quote("Demo")}, R"({"mt":1000, "SN":0, "TN":"", "RN":"Demo"})", "SN=0 TN= RN=Demo"},

    // Texts with double quotes and backslashes. The writer doubles an inner double quote and
    // leaves backslashes alone; the reader takes a doubled quote inside a text as one quote, ends
    // a text at a lone double quote and takes a backslash as the start of an escape. So a double
    // quote arrives as written, and a backslash arrives as the escape it starts.
    {W::playlistplayex, {2, Quote("At\"tract"), Quote(""), 100, 5},
     R"({"mt":22, "SN":2, "play":"At""tract","file":"","Vol":100,"Force":5})", "SN=2 play=At\"tract file= Vol=100 Force=5"},
    {W::LabelSet, {2, Quote("Score"), Quote(R"(He said "C:\Games")"), 1, Quote("")},
     R"({"mt":202,"SN":2,"l":"Score","c":"He said ""C:\Games""","vis":1,"sp":""})", R"(SN=2 l=Score c=He said "C:Games" vis=1 sp=)"},
    {W::LabelSet, {2, Quote("Score"), Quote(R"(12" RULER)"), 1, Quote("")},
     R"({"mt":202,"SN":2,"l":"Score","c":"12"" RULER","vis":1,"sp":""})", R"(SN=2 l=Score c=12" RULER vis=1 sp=)"},
    {W::play, {3, Quote("Attract"), Quote(R"(C:\Tables\a b.mp4)")}, R"({"mt":24, "SN":3, "play":"Attract","file":"C:\Tables\a b.mp4"})",
     "SN=3 play=Attract file=C:Tablesa b.mp4"},
    {W::LabelSet, {2, Quote("Score"), Quote(R"(1\\2\t3)"), 1, Quote("")}, R"({"mt":202,"SN":2,"l":"Score","c":"1\\2\t3","vis":1,"sp":""})",
     "SN=2 l=Score c=1\\2\t3 vis=1 sp="},
    {W::play, {3, Quote("Attract"), Quote(R"(C:\xtra.mp4)")}, R"({"mt":24, "SN":3, "play":"Attract","file":"C:\xtra.mp4"})", nullptr},
};

// Reads a text as the driver's intake does: one protocol::Command, a message of the set with
// "SN" and its keys. Sets `def` to the entry's type.
std::optional<QString> ReadBack(const QString& text, const protocol::MessageDef*& def) {
    def = nullptr;
    const protocol::Command command = protocol::ReadCommand(text);
    const auto* msg = std::get_if<protocol::Message>(&command);
    if (!msg) return std::nullopt;
    const driver::MessageType* entry = driver::FindMessageType(msg->mt);
    if (!entry) return QStringLiteral("no type the driver knows");
    def = entry->def;
    if (!msg->sn) return QStringLiteral("no screen number");
    if (!msg->keysRead) return QStringLiteral("a key is missing");
    QStringList out{QLatin1String(protocol::kScreenKey) + u'=' + QString::number(*msg->sn)};
    for (int k = 0; k < entry->def->keyCount(); ++k) {
        const protocol::MsgKey& key = entry->def->keys[static_cast<size_t>(k)];
        const QString value = key.kind == protocol::MsgKeyKind::Text ? msg->values.text(k) : QString::number(msg->values.integer64(k));
        out << QLatin1String(key.name) + u'=' + value;
    }
    return out.join(u' ');
}

// The numbers are written the same whatever the user's locale.
class Protocol : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

}  // namespace

TEST_F(Protocol, EveryTemplateWritesItsBytesAndTheDriverReadsThemBack) {
    size_t checked = 0;
    for (const protocol::MessageDef& def : protocol::kMessageSet) {
        for (int t = 0; t < def.templateCount(); ++t) {
            const protocol::MsgTemplate& tmpl = def.templates[static_cast<size_t>(t)];
            bool covered = false;
            for (const WriteCase& c : kWriteCases) {
                if (c.writer != tmpl.writer) continue;
                covered = true;
                ++checked;
                EXPECT_EQ(protocol::Write(c.writer, c.args).toStdString(), c.text) << "template " << tmpl.text;

                const protocol::MessageDef* readDef = nullptr;
                const std::optional<QString> read = ReadBack(QString::fromUtf8(c.text), readDef);
                if (!c.read) {
                    EXPECT_FALSE(read.has_value()) << c.text << " read as " << read.value_or(QString()).toStdString();
                    continue;
                }
                EXPECT_EQ(readDef, &def) << c.text;
                EXPECT_EQ(read.value_or(QStringLiteral("unreadable")).toStdString(), c.read) << c.text;
            }
            EXPECT_TRUE(covered) << "no case writes " << tmpl.text;
        }
    }
    EXPECT_EQ(checked, std::size(kWriteCases));
}

TEST_F(Protocol, EachFuncWriterAsksTheDriverForItsFunction) {
    const std::pair<W, protocol::PlayFunc> cases[] = {
        {W::playpause, protocol::PlayFunc::Pause}, {W::playresume, protocol::PlayFunc::Resume},
        {W::playstop, protocol::PlayFunc::Stop},   {W::Show, protocol::PlayFunc::Show},
        {W::Hide, protocol::PlayFunc::Hide},
    };
    for (const auto& [writer, func] : cases) {
        const std::optional<common::JsonValue> msg = common::parseLenientJson(protocol::Write(writer, {4}));
        ASSERT_TRUE(msg.has_value());
        const std::optional<int64_t> mt = msg->getInt64(QLatin1String(protocol::kTypeKey));
        const driver::MessageType* entry = driver::FindMessageType(mt.value_or(-1));
        ASSERT_NE(entry, nullptr);
        protocol::KeyValues values;
        ASSERT_TRUE(protocol::ReadKeys(*msg, *entry->def, values));
        EXPECT_EQ(protocol::FindPlayFunc(values.text(0)), func) << static_cast<int>(writer);
    }
    // Only the exact words.
    EXPECT_EQ(protocol::FindPlayFunc(QStringLiteral("Pause")), std::nullopt);
    EXPECT_EQ(protocol::FindPlayFunc(QStringLiteral("")), std::nullopt);
}

TEST_F(Protocol, TriggerDataInsertsTheIndexUnchanged) {
    EXPECT_EQ(protocol::WriteTriggerData(QStringLiteral("W25"), 1).toStdString(), "*W25=1");
    EXPECT_EQ(protocol::WriteTriggerData(QStringLiteral("S\"7"), -3).toStdString(), "*S\"7=-3");
}

// Every received text is read once into one kind of command; the control words are exact.
TEST_F(Protocol, EveryTextReadsAsOneCommand) {
    enum Kind { Word, Report, Msg, None };
    const struct {
        const char* text;
        Kind kind;
        const char* read;  // Word: the word's text again; Report: "letter number value"; Msg: "mt sn keysRead"
    } cases[] = {
        {"HI", Word, "HI"},
        {"ZNDC", Word, "ZNDC"},
        {"ZNDX", Word, "ZNDX"},
        {"DriverStartedX", Word, "DriverStartedX"},
        {"DriverStartedXVantor", Word, "DriverStartedXVantor"},
        {"DriverStarted", Word, "DriverStarted"},
        {"zndx", None, ""},
        {"ZNDX ", None, ""},
        {"H", None, ""},
        {"", None, ""},
        {"*W25=1", Report, "W 25 1"},
        {"*S12=300", Report, "S 12 0"},
        {"*W2025=1", None, ""},
        {"*", None, ""},
        {R"({"mt":27,"SN":2,"Vol":40})", Msg, "27 2 1"},
        {R"({"mt":27,"SN":2})", Msg, "27 2 0"},
        {R"({"mt":5,"dl":100})", Msg, "5 - 1"},
        {R"({"mt":12345,"SN":1})", Msg, "12345 1 0"},
        {R"({"SN":1})", None, ""},
        {R"([1,2])", None, ""},
        {"not json", None, ""},
    };
    for (const auto& c : cases) {
        const protocol::Command command = protocol::ReadCommand(QString::fromUtf8(c.text));
        QString read;
        Kind kind = None;
        if (const auto* w = std::get_if<protocol::ControlWord>(&command)) {
            kind = Word;
            read = protocol::ControlText(*w);
        } else if (const auto* r = std::get_if<protocol::SwitchReport>(&command)) {
            kind = Report;
            read = QStringLiteral("%1 %2 %3").arg(r->letter).arg(r->number).arg(r->value);
        } else if (const auto* m = std::get_if<protocol::Message>(&command)) {
            kind = Msg;
            read = QStringLiteral("%1 %2 %3").arg(m->mt).arg(m->sn ? QString::number(*m->sn) : QStringLiteral("-")).arg(m->keysRead);
            EXPECT_EQ(m->text.toStdString(), c.text);
        } else {
            EXPECT_STRNE(std::get<protocol::Unreadable>(command).reason, "") << c.text;
        }
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(read.toStdString(), c.read) << c.text;
    }
}
