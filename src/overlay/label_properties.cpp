// Shadow, outline and picture-animation keys of a label's property text.
#include "overlay/label_properties.h"

#include <algorithm>

#include "common/json.h"
#include "common/rounding.h"
#include "overlay/font_object.h"
#include "overlay/vamp_image.h"

namespace zindo {
namespace {

// A decimal key: given as text or number; a text that is not a number counts as 10.
std::optional<double> decimal(const JsonValue& json, const QString& key) {
    const JsonValue* v = json.find(key);
    if (!v) return std::nullopt;
    if (v->kind() != JsonValue::Kind::Text) return v->asDouble();
    bool ok = false;
    const double d = v->asText().trimmed().toDouble(&ok);
    return ok ? d : 10.0;
}

// A frame delay in milliseconds, kept within an hour.
int delayMs(double d) { return static_cast<int>(std::clamp<int64_t>(RoundHalfEven(d), -1, 3'600'000)); }

}  // namespace

void ApplyLabelProperties(TFontObject& label, const QString& special) {
    if (special.trimmed().isEmpty()) return;
    const std::optional<JsonValue> json = parseLenientJson(special);
    if (!json || !json->isObject() || json->getInt(QStringLiteral("mt")).value_or(0) != 2) return;
    bool any = false;
    if (const auto v = json->getInt(QStringLiteral("shadowtype"))) label.ShadowType = *v, any = true;
    if (const auto v = json->getInt(QStringLiteral("shadowstate"))) label.ShadowType = *v == 0 ? 0 : 1, any = true;
    if (const auto v = json->getInt(QStringLiteral("outline"))) {
        // 1 is the outline; another value replaces the type unless a drop shadow is on.
        if (*v == 1)
            label.ShadowType = 2;
        else if (label.ShadowType != 1)
            label.ShadowType = *v;
        any = true;
    }
    if (const auto v = json->getInt64(QStringLiteral("shadowcolor")))
        label.shadowcolor = static_cast<uint32_t>(*v), any = true;
    if (const auto v = json->getInt(QStringLiteral("xoffpix"))) label.Shadow_xOffset = *v, any = true;
    if (const auto v = json->getInt(QStringLiteral("yoffpix"))) label.Shadow_yOffset = *v, any = true;
    // Picture animation: "anistart" starts it with a frame delay, "animate" below 1 stops it.
    if (label.isImage && label.curImage) {
        if (const auto d = decimal(*json, QStringLiteral("anistart"))) {
            const int delay_ms = delayMs(*d);
            label.curImage->StartAnimationTimer(delay_ms);
            label.isGif = delay_ms > 0;
            any = true;
        }
        if (const auto d = decimal(*json, QStringLiteral("animate"))) {
            const int delay_ms = delayMs(*d);
            if (delay_ms < 1) {
                label.curImage->StopAnimation();
            } else {
                label.fVisible = true;
                label.curImage->StartAnimationTimer(delay_ms);
            }
            any = true;
        }
    }
    if (any) label.changed = true;
}

}  // namespace zindo
