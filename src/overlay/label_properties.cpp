// Shadow and outline keys of a label's property text.
#include "overlay/label_properties.h"

#include "common/json.h"
#include "overlay/font_object.h"

namespace zindo {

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
    if (any) label.changed = true;
}

}  // namespace zindo
