#include "driver/process_messages.h"

#include <exception>

#include "common/json.h"
#include "driver/driver_services.h"
#include "screens/screen_table.h"

namespace zindo {

namespace {
// Keeps a 32-bit counter from wrapping when hold times add up.
int32_t saturatingAdd(int32_t a, int64_t b) {
    const int64_t r = static_cast<int64_t>(a) + b;
    if (r > INT32_MAX) return INT32_MAX;
    if (r < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(r);
}
}  // namespace

TCommandDispatcher::TCommandDispatcher(ScreenTable& screens, DriverServices& services)
    : screens_(screens), services_(services) {}

void TCommandDispatcher::ProcessJSONMsg(const QString& text, bool force) {
    try {
        const auto parsed = parseLenientJson(text);
        if (!parsed || !parsed->isObject()) return;
        const JsonValue& msg = *parsed;
        const auto mt = msg.getInt64(QStringLiteral("mt"));
        if (!mt) return;
        if (*mt == 5) {
            const auto dl = msg.getInt64(QStringLiteral("dl"));
            if (dl) runHold(*dl);
            return;
        }
        if (msgHoldMS_ >= 1 && !force) {
            delayedMsgQueue_.push_back({text, msgHoldMS_});
            return;
        }
        const auto sn = msg.getInt(QStringLiteral("SN"));
        if (!sn) return;
        if (*mt == 301) {
            if (*sn == 99) {
                for (int i = 0; i < kScreenSlots; ++i)
                    if (ScreenWindowApi* w = screens_.at(i)) w->CustomJSONMsg(text);
            } else if (ScreenWindowApi* w = screens_.at(*sn)) {
                w->CustomJSONMsg(text);
            }
            return;
        }
        if (!ScreenTable::valid(*sn)) return;
        dispatch(msg, *mt, *sn, text);
    } catch (...) {
        // A failing command has no further effect; the next message is handled normally.
    }
}

void TCommandDispatcher::runHold(int64_t dl) {
    if (dl > 0) {
        msgHoldMS_ = saturatingAdd(msgHoldMS_, dl);
    } else if (dl == 0) {
        for (auto& m : delayedMsgQueue_) m.remaining_ms = 1;
    } else if (dl == -1) {
        delayedMsgQueue_.clear();
        msgHoldMS_ = 0;
    } else {
        for (auto& m : delayedMsgQueue_) m.remaining_ms = saturatingAdd(m.remaining_ms, dl);
    }
    services_.EnableMsgQTimer();
}

void TCommandDispatcher::TickHold(int interval_ms) {
    if (msgHoldMS_ >= 0) msgHoldMS_ = saturatingAdd(msgHoldMS_, -interval_ms);
    // Released texts may hold again or add to the queue: walk by index over what was there.
    const size_t count = delayedMsgQueue_.size();
    std::vector<QString> released;
    for (size_t i = 0; i < count && i < delayedMsgQueue_.size(); ++i) {
        DelayedMsg& m = delayedMsgQueue_[i];
        m.remaining_ms = saturatingAdd(m.remaining_ms, -interval_ms);
        if (m.remaining_ms < 0) {
            released.push_back(m.text);
            m.text.clear();
        }
    }
    for (const QString& t : released) ProcessJSONMsg(t, true);
    std::erase_if(delayedMsgQueue_, [](const DelayedMsg& m) { return m.text.isEmpty(); });
}

void TCommandDispatcher::dispatch(const JsonValue& msg, int64_t mt, int sn, const QString& text) {
    auto text_ = [&](const char* key) { return msg.getText(QString::fromLatin1(key)); };
    auto int_ = [&](const char* key) { return msg.getInt(QString::fromLatin1(key)); };

    if (mt == 1) {
        const auto root = text_("root");
        if (!root) return;
        ScreenWindowApi* w = services_.CreateScreenWindow(sn);
        if (!w) return;
        w->InitRoot(*root);
        w->loadINISettings();
        services_.RunInitBatch(w->MediaFolder());
        return;
    }
    if (mt == 1000) {
        const auto tn = text_("TN");
        if (!tn) return;
        const auto rn = text_("RN");
        if (!rn) return;
        services_.B2SInitMsg(*tn, *rn);
        return;
    }
    if (mt == 300) {
        if (services_.GameScriptActive()) services_.ScriptSendMsg(text);
        return;
    }
    if (mt == 402) {
        const auto ns = text_("ns");
        if (!ns) return;
        const auto sx = int_("sX");
        if (!sx) return;
        const auto sy = int_("sY");
        if (!sy) return;
        const auto sz = int_("sZ");
        if (!sz) return;
        const auto vol = int_("vol");
        if (!vol) return;
        const auto sp = text_("sp");
        if (!sp) return;
        services_.PlayPositionalSound(*ns, *sx, *sy, *sz, *vol, *sp);
        return;
    }
    if (mt == 99 || mt == 33 || mt == 400 || mt == 401) return;  // accepted, no action

    ScreenWindowApi* w = screens_.at(sn);
    if (!w) return;
    switch (mt) {
    case 3: {
        const auto x = int_("x");
        if (!x) return;
        const auto y = int_("y");
        if (!y) return;
        const auto width = int_("width");
        if (!width) return;
        const auto height = int_("height");
        if (!height) return;
        const auto popup = int_("popup");
        if (!popup) return;
        w->SetScreenEx(*x, *y, *width, *height, *popup);
        return;
    }
    case 4: w->HideWindow(); return;
    case 20: {
        const auto play = text_("play");
        if (!play) return;
        const auto sort = int_("Sort");
        if (!sort) return;
        const auto rest = int_("Rest");
        if (!rest) return;
        w->addPlayList(*play, *sort, *rest, 100);
        return;
    }
    case 21: {
        const auto play = text_("play");
        if (!play) return;
        w->PlayList(*play, QString());
        return;
    }
    case 22: {
        const auto play = text_("play");
        if (!play) return;
        const auto file = text_("file");
        if (!file) return;
        const auto vol = int_("Vol");
        if (!vol) return;
        const auto force = int_("Force");
        if (!force) return;
        w->PlayListEx(*play, *file, *vol, *force, 0, 0, QString());
        return;
    }
    case 23: {
        const auto func = text_("Func");
        if (!func) return;
        if (*func == u"pause") w->pause();
        else if (*func == u"resume") w->resume();
        else if (*func == u"stop") w->stop();
        else if (*func == u"show") w->showWindow();
        else if (*func == u"hide") w->hideWindow();
        return;
    }
    case 24: {
        const auto play = text_("play");
        if (!play) return;
        const auto file = text_("file");
        if (!file) return;
        w->PlayVideoFile(*play, *file);
        return;
    }
    case 26: return;  // aspect keys are read by nobody
    case 27: {
        const auto vol = int_("Vol");
        if (vol) w->SetVolume(*vol);
        return;
    }
    case 28: {
        const auto len = int_("LenS");
        if (len) w->SetLengthSeconds(*len);
        return;
    }
    case 29: {
        const auto vol = int_("Vol");
        if (vol) w->SetCurrentVolume(*vol);
        return;
    }
    case 30: {
        const auto mode = int_("LoopMode");
        if (mode) w->SetLoop(*mode == 1);
        return;
    }
    case 31: {
        const auto bg = int_("BackG");
        if (bg) w->SetBackgroundFile(*bg == 0);
        return;
    }
    case 32: {
        const auto play = text_("play");
        if (!play) return;
        const auto file = text_("file");
        if (!file) return;
        const auto vol = int_("Vol");
        if (!vol) return;
        const auto priort = int_("priort");
        if (!priort) return;
        const auto playt = int_("playt");
        if (!playt) return;
        const auto sec = int_("sec");
        if (!sec) return;
        const auto spec = text_("spec");
        if (!spec) return;
        w->PlayListEx(*play, *file, *vol, *priort, *playt, *sec, *spec);
        return;
    }
    case 200: w->initTextoverlay(); return;
    case 201: {
        const auto l = text_("l");
        if (!l) return;
        const auto f = text_("f");
        if (!f) return;
        int v[9];
        const char* keys[9] = {"sz", "color", "angle", "xA", "yA", "xM", "yM", "pN", "Vis"};
        for (int i = 0; i < 9; ++i) {
            const auto k = int_(keys[i]);
            if (!k) return;
            v[i] = *k;
        }
        w->AddLabel(*l, *f, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        return;
    }
    case 202: {
        if (!w->HasTextOverlay()) return;
        const auto l = text_("l");
        if (!l) return;
        const auto c = text_("c");
        if (!c) return;
        const auto vis = int_("vis");
        if (!vis) return;
        const auto sp = text_("sp");
        if (!sp) return;
        w->SetLabel(*l, *c, *vis, *sp);
        return;
    }
    case 204: {
        const auto pn = int_("pN");
        if (!pn) return;
        const auto sec = int_("sec");
        if (!sec) return;
        const auto sp = text_("sp");
        if (!sp) return;
        w->SetPageNum(*pn, *sec, *sp);
        return;
    }
    default: return;
    }
}

}  // namespace zindo
