// Special texts of label commands: parsing and dispatch (ProcessSpecialMsg), the property update
// that walks the key tables (updateLabel), and reading key values by kind.
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/json.h"
#include "common/rounding.h"
#include "overlay/label_keys.h"
#include "overlay/text_form.h"

namespace zindo::overlay {

namespace {

constexpr int64_t kMaxPixelValue = int64_t(1) << 28;

// "mt" and "ad" as numbers; a value that is not one counts as 0.
int64_t NumberOr0(const common::JsonValue* v) {
    if (!v) return 0;
    LabelKeyArg a;
    return ReadKeyArg(LabelKeyKind::Int, *v, a) ? a.i : 0;
}

}  // namespace

int RoundInt(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(common::RoundHalfEven(std::clamp<double>(v, -double(kMaxPixelValue), double(kMaxPixelValue))));
}

int ClampInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool ReadKeyArg(LabelKeyKind kind, const common::JsonValue& value, LabelKeyArg& out) {
    using K = common::JsonValue::Kind;
    const K k = value.kind();
    switch (kind) {
    case LabelKeyKind::Flag: return true;
    case LabelKeyKind::Dec: {
        // Numbers are taken as they are; everything else is read as text.
        bool ok = k == K::Integer || k == K::Double;
        double d = ok ? value.asDouble() : value.asText().trimmed().toDouble(&ok);
        out.dec = ok && std::isfinite(d) ? d : 10.0;
        return true;
    }
    case LabelKeyKind::Int: {
        if (k == K::Integer || k == K::Bool) {
            out.i = value.asInt64();
            return true;
        }
        if (k == K::Double) {
            const double d = value.asDouble();
            if (!std::isfinite(d)) return false;
            out.i = static_cast<int64_t>(std::clamp(std::trunc(d), -9.0e18, 9.0e18));
            return true;
        }
        if (k != K::Text) return false;
        bool ok = false;
        out.i = value.asText().trimmed().toLongLong(&ok);
        return ok;
    }
    case LabelKeyKind::Text:
        if (k == K::Null || k == K::Object || k == K::Array) return false;
        out.text = value.asText();
        return true;
    }
    return false;
}

void TtextForm::ProcessSpecialMsg(TFontObject& curLab, const QString& jsMsg) {
    try {
        std::optional<common::JsonValue> parsed = common::parseLenientJson(jsMsg);
        if (!parsed || !parsed->isObject()) return;
        jsObj = *parsed;
        const int64_t mt = NumberOr0(parsed->find(QStringLiteral("mt")));
        if (mt == 1) {
            if (NumberOr0(parsed->find(QStringLiteral("ad"))) == 0) ClearAnis(curLab.cName);
            StartAnimation(curLab, *parsed);
        } else if (mt == 2) {
            // Scripts resend the same special with every caption: skip it when nothing changed.
            if (jsMsg == curLab.lastSpecial && !curLab.changed) return;
            curLab.lastSpecial = jsMsg;
            updateLabel(curLab, *parsed);
        }
    } catch (...) {
        // A special text never ends the command that carried it.
    }
}

void TtextForm::updateLabel(TFontObject& cObj, const common::JsonValue& jsonData) {
    LabelUpdate update{*this, cObj};
    for (const std::span<const LabelKeyRule> table : {TextKeyRules(), PictureKeyRules()}) {
        for (const LabelKeyRule& rule : table) {
            const common::JsonValue* value = jsonData.find(QLatin1String(rule.key));
            if (!value) continue;
            if (rule.scope == LabelKeyScope::Picture && !(cObj.isImage && cObj.curImage)) continue;
            if (rule.scope == LabelKeyScope::Frames && !cObj.curImage) continue;
            LabelKeyArg arg;
            if (!ReadKeyArg(rule.kind, *value, arg)) return;  // wrong type: the rest is skipped
            rule.apply(update, arg);
        }
    }
    if (update.disposed) return;
    UpdatePos(cObj);
    cObj.changed = true;
    MarkFrameDirty();
}

}  // namespace zindo::overlay
