// TtextForm: the animation part of a label's special text.
#include "common/json.h"
#include "overlay/text_form.h"

namespace zindo {

void TtextForm::ProcessSpecialMsg(TFontObject& curLab, const QString& jsMsg) {
    if (jsMsg.trimmed().isEmpty()) return;
    const std::optional<JsonValue> json = parseLenientJson(jsMsg);
    if (!json || !json->isObject() || json->getInt64(QStringLiteral("mt")).value_or(0) != 1) return;
    if (json->getInt64(QStringLiteral("ad")).value_or(0) == 0) ClearAnis(curLab.cName);
    StartAnimation(curLab, *json);
}

}  // namespace zindo
