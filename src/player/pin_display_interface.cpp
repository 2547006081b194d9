/*
 * Holds one table row per automation member: its name, dispatch id, input and output type
 * signatures and argument names. Each row has either a synchronous invoke lambda or, for Init and
 * B2SInit, a begin lambda that passes a Done callback on. FindPinDisplayMethod finds a row by
 * name, and PinDisplayMethods() exposes the whole table to lookups by dispatch id and kind. In
 * every case the same lambdas run on a TPinDisplay. The introspection XML is generated from these
 * rows; signatures use the D-Bus type letters i, s and d and the arrays av and au.
 */
#include "player/pin_display_interface.h"

#include <QStringList>
#include <QXmlStreamWriter>
#include <array>

#include "player/pin_display.h"

namespace zindo::player {

namespace {

// QVariantList::value returns an invalid QVariant past the end, so a short list yields 0, an empty
// string or 0.0 instead of failing; a string argument such as "12" still reads as 12 through
// QVariant's conversion.
int I(const QVariantList& a, int n) { return a.value(n).toInt(); }
QString S(const QVariantList& a, int n) { return a.value(n).toString(); }
double D(const QVariantList& a, int n) { return a.value(n).toDouble(); }
// An empty result list means the member returns nothing; rows with a non-empty out signature
// return a one-element list instead, as in A{p.get_isPlaying(...)}.
QVariantList None() { return {}; }

using P = TPinDisplay;
using A = QVariantList;

// clang-format off
constexpr std::array kMethods = {
    PinDisplayMethod{"Init", 201, "is", "", "ScreenNum RootDir", nullptr, [](P& p, const A& a, P::Done d) { p.Init(I(a,0), S(a,1), std::move(d)); }},
    PinDisplayMethod{"playlistadd", 202, "isii", "", "ScreenNum folder sort restSeconds", [](P& p, const A& a) { p.playlistadd(I(a,0), S(a,1), I(a,2), I(a,3)); return None(); }},
    PinDisplayMethod{"playlistplay", 203, "is", "", "ScreenNum playlist", [](P& p, const A& a) { p.playlistplay(I(a,0), S(a,1)); return None(); }},
    PinDisplayMethod{"playlistplayex", 204, "issii", "", "ScreenNum playlist playfilename volume forceplay", [](P& p, const A& a) { p.playlistplayex(I(a,0), S(a,1), S(a,2), I(a,3), I(a,4)); return None(); }},
    PinDisplayMethod{"play", 205, "iss", "", "ScreenNum playlist playfilename", [](P& p, const A& a) { p.play(I(a,0), S(a,1), S(a,2)); return None(); }},
    PinDisplayMethod{"setWidth", 206, "ii", "", "ScreenNum width", [](P&, const A&) { return None(); }},
    PinDisplayMethod{"setHeight", 207, "ii", "", "ScreenNum Height", [](P&, const A&) { return None(); }},
    PinDisplayMethod{"setPosX", 208, "ii", "", "ScreenNum Posx", [](P&, const A&) { return None(); }},
    PinDisplayMethod{"setPosY", 209, "ii", "", "ScreenNum PosY", [](P&, const A&) { return None(); }},
    PinDisplayMethod{"setAspect", 210, "iii", "", "ScreenNum aspectWide aspectHigh", [](P& p, const A& a) { p.setAspect(I(a,0), I(a,1), I(a,2)); return None(); }},
    PinDisplayMethod{"setVolume", 211, "ii", "", "ScreenNum vol", [](P& p, const A& a) { p.setVolume(I(a,0), I(a,1)); return None(); }},
    PinDisplayMethod{"playpause", 212, "i", "", "ScreenNum", [](P& p, const A& a) { p.playpause(I(a,0)); return None(); }},
    PinDisplayMethod{"playresume", 213, "i", "", "ScreenNum", [](P& p, const A& a) { p.playresume(I(a,0)); return None(); }},
    PinDisplayMethod{"playstop", 214, "i", "", "ScreenNum", [](P& p, const A& a) { p.playstop(I(a,0)); return None(); }},
    PinDisplayMethod{"CloseApp", 216, "", "", "", [](P& p, const A&) { p.CloseApp(); return None(); }},
    PinDisplayMethod{"get_isPlaying", 215, "i", "i", "ScreenNum pVal", [](P& p, const A& a) { return A{p.get_isPlaying(I(a,0))}; }},
    PinDisplayMethod{"put_isPlaying", 215, "ii", "", "ScreenNum pVal", [](P&, const A&) { return None(); }},
    PinDisplayMethod{"SetLength", 217, "ii", "", "ScreenNum StopSecs", [](P& p, const A& a) { p.SetLength(I(a,0), I(a,1)); return None(); }},
    PinDisplayMethod{"SetLoop", 218, "ii", "", "ScreenNum LoopState", [](P& p, const A& a) { p.SetLoop(I(a,0), I(a,1)); return None(); }},
    PinDisplayMethod{"SetBackGround", 219, "ii", "", "ScreenNum Mode", [](P& p, const A& a) { p.SetBackGround(I(a,0), I(a,1)); return None(); }},
    PinDisplayMethod{"BlockPlay", 220, "ii", "", "ScreenNum Mode", [](P&, const A&) { return None(); }},
    PinDisplayMethod{"SetScreen", 221, "i", "", "ScreenNum", [](P&, const A&) { return None(); }},
    PinDisplayMethod{"SetScreenEx", 222, "iiiiii", "", "ScreenNum xpos ypos swidth sheight popup", [](P& p, const A& a) { p.SetScreenEx(I(a,0), I(a,1), I(a,2), I(a,3), I(a,4), I(a,5)); return None(); }},
    PinDisplayMethod{"get_SN", 223, "", "i", "pVal", [](P&, const A&) { return A{0}; }},
    PinDisplayMethod{"put_SN", 223, "i", "", "pVal", [](P&, const A&) { return None(); }},
    PinDisplayMethod{"B2SData", 224, "si", "", "tIndex Value", [](P& p, const A& a) { p.B2SData(S(a,0), I(a,1)); return None(); }},
    PinDisplayMethod{"get_B2SFilter", 225, "", "s", "pVal", [](P& p, const A&) { return A{p.get_B2SFilter()}; }},
    PinDisplayMethod{"put_B2SFilter", 225, "s", "", "pVal", [](P&, const A&) { return None(); }},
    PinDisplayMethod{"Show", 226, "i", "", "ScreenNum", [](P& p, const A& a) { p.Show(I(a,0)); return None(); }},
    PinDisplayMethod{"Hide", 227, "i", "", "ScreenNum", [](P& p, const A& a) { p.Hide(I(a,0)); return None(); }},
    PinDisplayMethod{"B2SInit", 228, "ss", "", "TName RomName", nullptr, [](P& p, const A& a, P::Done d) { p.B2SInit(S(a,0), S(a,1), std::move(d)); }},
    PinDisplayMethod{"SendMSG", 229, "s", "", "cMSG", [](P& p, const A& a) { p.SendMSG(S(a,0)); return None(); }},
    PinDisplayMethod{"LabelNew", 230, "issiiiiiiiii", "", "ScreenNum LabelName FontName Size Color Angle xAlign yAlign xMargin yMargin PageNum Visible",
        [](P& p, const A& a) { p.LabelNew(I(a,0), S(a,1), S(a,2), I(a,3), I(a,4), I(a,5), I(a,6), I(a,7), I(a,8), I(a,9), I(a,10), I(a,11)); return None(); }},
    PinDisplayMethod{"LabelSet", 231, "issis", "", "ScreenNum LabelName Caption Visible Special", [](P& p, const A& a) { p.LabelSet(I(a,0), S(a,1), S(a,2), I(a,3), S(a,4)); return None(); }},
    PinDisplayMethod{"LabelSetEx", 232, "", "", "", [](P&, const A&) { return None(); }},
    PinDisplayMethod{"LabelShowPage", 233, "iiis", "", "ScreenNum PageNum Seconds Special", [](P& p, const A& a) { p.LabelShowPage(I(a,0), I(a,1), I(a,2), S(a,3)); return None(); }},
    PinDisplayMethod{"LabelInit", 234, "i", "", "ScreenNum", [](P& p, const A& a) { p.LabelInit(I(a,0)); return None(); }},
    PinDisplayMethod{"get_GetGame", 235, "", "s", "pVal", [](P& p, const A&) { return A{p.get_GetGame()}; }},
    PinDisplayMethod{"put_GetGame", 235, "s", "", "pVal", [](P&, const A&) { return None(); }},
    PinDisplayMethod{"get_GetRoot", 236, "", "s", "pVal", [](P& p, const A&) { return A{p.get_GetRoot()}; }},
    PinDisplayMethod{"put_GetRoot", 236, "s", "", "pVal", [](P&, const A&) { return None(); }},
    PinDisplayMethod{"SoundAdd", 237, "ssidds", "", "sname fname svol sX sy SP", [](P& p, const A& a) { p.SoundAdd(S(a,0), S(a,1), I(a,2), D(a,3), D(a,4), S(a,5)); return None(); }},
    PinDisplayMethod{"SoundPlay", 238, "s", "", "sname", [](P& p, const A& a) { p.SoundPlay(S(a,0)); return None(); }},
    PinDisplayMethod{"ZnDSound", 239, "siiiis", "", "sname sX sy sz vol SP", [](P& p, const A& a) { p.ZnDSound(S(a,0), I(a,1), I(a,2), I(a,3), I(a,4), S(a,5)); return None(); }},
    PinDisplayMethod{"InitZnDMenu", 240, "i", "", "Param1", [](P& p, const A&) { p.InitZnDMenu(); return None(); }},
    PinDisplayMethod{"get_B2SDisplays", 241, "", "s", "pVal", [](P& p, const A&) { return A{p.get_B2SDisplays()}; }},
    PinDisplayMethod{"setVolumeCurrent", 242, "ii", "", "ScreenNum vol", [](P& p, const A& a) { p.setVolumeCurrent(I(a,0), I(a,1)); return None(); }},
    PinDisplayMethod{"get_GameUpdate", 243, "siis", "i", "GameTitle Func FuncData Extra pVal", [](P& p, const A& a) { return A{p.get_GameUpdate(S(a,0), I(a,1), I(a,2), S(a,3))}; }},
    PinDisplayMethod{"GrabDC", 244, "iis", "av", "pWidth pHeight wintitle pixels", [](P& p, const A& a) {
        // The int32 pixels are copied into a QVariantList wrapped as one QVariant, so the single
        // result has list type, matching the "av" out signature; the GrabDC2 row instead stores
        // its QList<uint32_t> as a custom value.
        QVariantList pixels;
        for (int32_t v : p.GrabDC(I(a,0), I(a,1), S(a,2))) pixels.append(v);
        return A{QVariant(pixels)}; }},
    PinDisplayMethod{"GetVersion", 245, "", "s", "pver", [](P& p, const A&) { return A{p.GetVersion()}; }},
    PinDisplayMethod{"GrabDC2", 246, "iis", "au", "pWidth pHeight wintitle pixels", [](P& p, const A& a) { return A{QVariant::fromValue(p.GrabDC2(I(a,0), I(a,1), S(a,2)))}; }},
    PinDisplayMethod{"playevent", 247, "issiiiis", "", "ScreenNum playlist playfilename volume priority playtype Seconds Special",
        [](P& p, const A& a) { p.playevent(I(a,0), S(a,1), S(a,2), I(a,3), I(a,4), I(a,5), I(a,6), S(a,7)); return None(); }},
    PinDisplayMethod{"SetPosVideo", 248, "iiiis", "", "ScreenNum StartPos EndPos Mode Special", [](P& p, const A& a) { p.SetPosVideo(I(a,0), I(a,1), I(a,2), I(a,3), S(a,4)); return None(); }},
    PinDisplayMethod{"ZnDClose", 249, "", "", "", [](P& p, const A&) { p.ZnDClose(); return None(); }},
};
// clang-format on

// Splits a signature of basic types and one-level arrays into its complete types.
QStringList SplitSignature(const char* sig) {
    // Walks one character per type, taking 'a' together with the next character as one two-letter
    // type: "iis" gives i, i, s and "av" gives av. A trailing lone 'a' stays a one-letter type,
    // and "aai" splits into "aa" and "i".
    QStringList types;
    for (const char* p = sig; *p; ++p) {
        if (*p == 'a' && p[1]) {
            types << QString::fromLatin1(p, 2);
            ++p;
        } else {
            types << QString(QLatin1Char(*p));
        }
    }
    return types;
}

}  // namespace

// The span refers to the static constexpr table, so it stays valid for the whole run and lists
// rows in table order.
std::span<const PinDisplayMethod> PinDisplayMethods() { return kMethods; }

// Exact, case-sensitive match over the table, returning the first matching row or null: "init"
// finds nothing, while "Init" finds the row with dispatch id 201.
const PinDisplayMethod* FindPinDisplayMethod(const QString& name) {
    for (const PinDisplayMethod& m : kMethods)
        if (name == QLatin1String(m.name)) return &m;
    return nullptr;
}

// Builds a lone interface element with no XML declaration or enclosing node; auto-formatting
// indents it, and a newline is appended after the closing tag.
QString PinDisplayIntrospection() {
    QString xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartElement(QStringLiteral("interface"));
    w.writeAttribute(QStringLiteral("name"), QLatin1String(kPinDisplayInterface));
    for (const PinDisplayMethod& m : kMethods) {
        w.writeStartElement(QStringLiteral("method"));
        w.writeAttribute(QStringLiteral("name"), QLatin1String(m.name));
        w.writeStartElement(QStringLiteral("annotation"));
        // Each method carries its dispatch id as an annotation, so the get_ and put_ rows of one
        // property show the same id, e.g. 225 for get_B2SFilter and put_B2SFilter.
        w.writeAttribute(QStringLiteral("name"), QStringLiteral("org.zindo.DispId"));
        w.writeAttribute(QStringLiteral("value"), QString::number(m.dispId));
        w.writeEndElement();
        // argNames holds the input names followed by the output names in one space-separated
        // string, so index i runs across both: for get_GameUpdate, "siis" and "i" give GameTitle,
        // Func, FuncData and Extra as in and pVal as out.
        const QStringList names = QString::fromLatin1(m.argNames).split(u' ', Qt::SkipEmptyParts);
        const QStringList ins = SplitSignature(m.in);
        const QStringList outs = SplitSignature(m.out);
        // Inputs are written first, then outputs. A position with no name gets "arg" followed by
        // its index, and a row with empty signatures, such as ZnDClose, gets no arg elements.
        for (int i = 0; i < ins.size() + outs.size(); ++i) {
            const bool in = i < ins.size();
            w.writeStartElement(QStringLiteral("arg"));
            w.writeAttribute(QStringLiteral("name"), names.value(i, QStringLiteral("arg%1").arg(i)));
            w.writeAttribute(QStringLiteral("type"), in ? ins[i] : outs[i - ins.size()]);
            w.writeAttribute(QStringLiteral("direction"), in ? QStringLiteral("in") : QStringLiteral("out"));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    return xml + u'\n';
}

}  // namespace zindo::player
