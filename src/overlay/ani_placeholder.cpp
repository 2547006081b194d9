// Stand-in bodies for the overlay's animation entry points until label animations exist:
// starting one does nothing, ending them only marks the frame. GUI thread only.
#include "overlay/text_form.h"

namespace zindo {

void TtextForm::StartAnimation(TFontObject&, const JsonValue&) {}

void TtextForm::ClearAnis(const QString&) { MarkFrameDirty(); }

}  // namespace zindo
