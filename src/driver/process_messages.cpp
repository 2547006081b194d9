/*
 * Parses received JSON texts leniently, holds or queues them, and carries them out on a screen
 * window or through the driver services. ProcessJSONMsg is the entry point: a text with mt 5
 * changes the hold at once, and while the hold is at least 1, any other text is queued with the
 * current hold as its countdown unless force is set. TickHold, called with the timer's interval,
 * counts the hold and the queue down and replays released texts with force. dispatch reads each
 * type's keys through KeyReader and calls the service or window. Any exception ends only the
 * current message.
 */
#include "driver/process_messages.h"

#include <exception>

#include "common/json.h"
#include "driver/driver_services.h"
#include "screens/screen_table.h"

namespace zindo {

namespace {
// Keeps a 32-bit counter from wrapping when hold times add up.
int32_t saturatingAdd(int32_t a, int64_t b) {
    // Widening before adding keeps the sum from overflowing; e.g. INT32_MAX-10 plus 100 is clamped
    // to INT32_MAX.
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
        // Text that is not JSON, or not a JSON object, is dropped and never queued.
        if (!parsed || !parsed->isObject()) return;
        const JsonValue& msg = *parsed;
        const auto mt = msg.getInt64(QStringLiteral("mt"));
        if (!mt) return;
        // Checked before the hold test, so a hold message is never queued and takes effect even
        // while messages are being held.
        if (*mt == 5) {
            const auto dl = msg.getInt64(QStringLiteral("dl"));
            if (dl) runHold(*dl);
            return;
        }
        // The queued countdown is the hold as it is now: with a hold of 500, the text waits until
        // its own count goes below zero. Released texts come back with force and are not queued
        // again.
        if (msgHoldMS_ >= 1 && !force) {
            delayedMsgQueue_.push_back({text, msgHoldMS_});
            return;
        }
        // SN is read only after the hold test, so a text without SN can still be queued; it is
        // dropped when released.
        const auto sn = msg.getInt(QStringLiteral("SN"));
        if (!sn) return;
        if (*mt == 301) {
            // SN 99 is handled before the slot check, so it need not be a valid slot: the raw text
            // goes to every slot from 0 up to kScreenSlots that has a window.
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

// dl>0 lengthens the hold for later texts only; dl 0 sets every queued count to 1, so the next
// tick releases all; dl -1 empties the queue and ends the hold; any other negative shortens each
// queued count by |dl| but leaves the hold. The timer is enabled in every case.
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
    // The hold counts down only while it is not negative; e.g. 50 minus an interval of 100 leaves
    // -50, and a later dl of 100 brings it to 50.
    if (msgHoldMS_ >= 0) msgHoldMS_ = saturatingAdd(msgHoldMS_, -interval_ms);
    // Released texts may hold again or add to the queue: walk by index over what was there.
    const size_t count = delayedMsgQueue_.size();
    std::vector<QString> released;
    for (size_t i = 0; i < count && i < delayedMsgQueue_.size(); ++i) {
        DelayedMsg& m = delayedMsgQueue_[i];
        m.remaining_ms = saturatingAdd(m.remaining_ms, -interval_ms);
        // Strictly below zero: an entry at 100 with a 100 ms interval reaches 0 and is released on
        // the next tick.
        if (m.remaining_ms < 0) {
            released.push_back(m.text);
            // An empty text marks the entry for the erase below; texts queued during the replay
            // are not empty and stay.
            m.text.clear();
        }
    }
    // The replay comes after the loop, in queue order, so that processing a text cannot invalidate
    // the reference m.
    for (const QString& t : released) ProcessJSONMsg(t, true);
    std::erase_if(delayedMsgQueue_, [](const DelayedMsg& m) { return m.text.isEmpty(); });
}

namespace {

// Reads a message's keys in the order its type lists them. After the first missing key every
// further read fails too, so an action runs only when all of its keys were present.
class KeyReader {
public:
    // The reader keeps a reference, so msg must outlive it.
    explicit KeyReader(const JsonValue& msg) : msg_(msg) {}
    QString text(const char* key) {
        // After a failed read, later reads return empty text or 0 without a lookup.
        if (!ok_) return QString();
        const auto v = msg_.getText(QString::fromLatin1(key));
        ok_ = v.has_value();
        return v.value_or(QString());
    }
    int32_t integer(const char* key) {
        if (!ok_) return 0;
        const auto v = msg_.getInt(QString::fromLatin1(key));
        ok_ = v.has_value();
        return v.value_or(0);
    }
    bool ok() const { return ok_; }

private:
    const JsonValue& msg_;
    bool ok_ = true;
};

}  // namespace

// The first switch handles types that need no window; every other type requires an open window at
// slot sn.
void TCommandDispatcher::dispatch(const JsonValue& msg, int64_t mt, int sn, const QString& text) {
    KeyReader k(msg);
    switch (mt) {
    case 1: {
        const QString root = k.text("root");
        if (!k.ok()) return;
        ScreenWindowApi* w = services_.CreateScreenWindow(sn);
        if (!w) return;
        w->InitRoot(root);
        w->loadINISettings();
        services_.RunInitBatch(w->MediaFolder());
        return;
    }
    case 1000: {
        const QString tn = k.text("TN"), rn = k.text("RN");
        // TN and RN must both be present; the services receive them as read.
        if (k.ok()) services_.B2SInitMsg(tn, rn);
        return;
    }
    case 300:
        if (services_.GameScriptActive()) services_.ScriptSendMsg(text);
        return;
    case 402: {
        const QString ns = k.text("ns");
        // A missing ns makes every later read give 0 and ok() false, so nothing plays.
        const int x = k.integer("sX"), y = k.integer("sY"), z = k.integer("sZ"), vol = k.integer("vol");
        const QString sp = k.text("sp");
        if (k.ok()) services_.PlayPositionalSound(ns, x, y, z, vol, sp);
        return;
    }
    // These types are accepted and do nothing.
    case 99: case 33: case 400: case 401: return;  // accepted, no action
    default: break;
    }

    // A missing window drops the message silently.
    ScreenWindowApi* w = screens_.at(sn);
    if (!w) return;
    switch (mt) {
    case 3: {
        const int x = k.integer("x"), y = k.integer("y"), width = k.integer("width"), height = k.integer("height"),
                  popup = k.integer("popup");
        if (k.ok()) w->SetScreenEx(x, y, width, height, popup);
        return;
    }
    case 4: w->HideWindow(); return;
    case 20: {
        const QString play = k.text("play");
        const int sort = k.integer("Sort"), rest = k.integer("Rest");
        if (k.ok()) w->addPlayList(play, sort, rest, 100);
        return;
    }
    case 21: {
        const QString play = k.text("play");
        if (k.ok()) w->PlayList(play, QString());
        return;
    }
    case 22: {
        const QString play = k.text("play"), file = k.text("file");
        const int vol = k.integer("Vol"), force = k.integer("Force");
        if (k.ok()) w->PlayListEx(play, file, vol, force, 0, 0, QString());
        return;
    }
    case 23: {
        const QString func = k.text("Func");
        if (!k.ok()) return;
        // Func is compared case-sensitively; any other word is ignored.
        if (func == u"pause") w->pause();
        else if (func == u"resume") w->resume();
        else if (func == u"stop") w->stop();
        else if (func == u"show") w->showWindow();
        else if (func == u"hide") w->hideWindow();
        return;
    }
    case 24: {
        const QString play = k.text("play"), file = k.text("file");
        if (k.ok()) w->PlayVideoFile(play, file);
        return;
    }
    case 26: return;  // aspect keys are read by nobody
    case 27: {
        const int vol = k.integer("Vol");
        if (k.ok()) w->SetVolume(vol);
        return;
    }
    case 28: {
        const int len = k.integer("LenS");
        if (k.ok()) w->SetLengthSeconds(len);
        return;
    }
    case 29: {
        const int vol = k.integer("Vol");
        if (k.ok()) w->SetCurrentVolume(vol);
        return;
    }
    case 30: {
        const int mode = k.integer("LoopMode");
        if (k.ok()) w->SetLoop(mode == 1);
        return;
    }
    case 31: {
        const int bg = k.integer("BackG");
        // BackG 0 gives true; any other value gives false.
        if (k.ok()) w->SetBackgroundFile(bg == 0);
        return;
    }
    case 32: {
        const QString play = k.text("play"), file = k.text("file");
        const int vol = k.integer("Vol"), priort = k.integer("priort"), playt = k.integer("playt"), sec = k.integer("sec");
        const QString special = k.text("spec");
        if (k.ok()) w->PlayListEx(play, file, vol, priort, playt, sec, special);
        return;
    }
    case 200: w->initTextoverlay(); return;
    case 201: {
        const QString l = k.text("l"), f = k.text("f");
        const int sz = k.integer("sz"), color = k.integer("color"), angle = k.integer("angle"), xA = k.integer("xA"),
                  yA = k.integer("yA"), xM = k.integer("xM"), yM = k.integer("yM"), pN = k.integer("pN"), vis = k.integer("Vis");
        if (k.ok()) w->AddLabel(l, f, sz, color, angle, xA, yA, xM, yM, pN, vis);
        return;
    }
    case 202: {
        // Checked before any key is read, so a window without an overlay ignores the message
        // whatever its keys.
        if (!w->HasTextOverlay()) return;
        const QString l = k.text("l"), c = k.text("c");
        const int vis = k.integer("vis");
        const QString sp = k.text("sp");
        if (k.ok()) w->SetLabel(l, c, vis, sp);
        return;
    }
    case 204: {
        const int pn = k.integer("pN"), sec = k.integer("sec");
        const QString sp = k.text("sp");
        if (k.ok()) w->SetPageNum(pn, sec, sp);
        return;
    }
    // Unknown types are ignored.
    default: return;
    }
}

}  // namespace zindo
