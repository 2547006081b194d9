// The label property texts ("mt" 2 specials of a label command) that the overlay understands so
// far: shadow and outline (type, colour, offsets in pixels) and starting or stopping a picture
// label's own animation ("anistart", "animate"). Other keys and animation texts are left alone. GUI thread only; owns nothing.
#pragma once

#include <QString>

namespace zindo {

class TFontObject;

// Applies those keys of a special text to the label and marks it changed when
// any applied. A text that is not a JSON object, or not "mt" 2, changes nothing.
void ApplyLabelProperties(TFontObject& label, const QString& special);

}  // namespace zindo
