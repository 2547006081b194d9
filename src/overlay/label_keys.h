// The keys of a label property text ("mt" 2): each key with the kind of value it takes, which
// labels it acts on, and what it does. updateLabel walks the key tables in order. Internal to
// the overlay; GUI thread only; owns nothing.
#pragma once

#include <QString>
#include <cstdint>
#include <span>

namespace zindo::common {
class JsonValue;
}

namespace zindo::overlay {

class TFontObject;
class TtextForm;

// The label and overlay one update works on.
struct LabelUpdate {
    TtextForm& form;
    TFontObject& label;
    bool disposed = false;  // "dispose" was applied: no layout at the end
};

enum class LabelKeyKind {
    Dec,   // a decimal read as text with "." as separator; not a number counts as 10
    Int,   // a whole number
    Flag,  // presence alone
    Text,  // a string
};

enum class LabelKeyScope {
    Any,
    Picture,  // picture labels only
    Frames,   // labels holding a picture object only
};

// A key's value after reading it by the key's kind.
struct LabelKeyArg {
    double dec = 0;
    int64_t i = 0;
    QString text;
};

struct LabelKeyRule {
    const char* key;
    LabelKeyKind kind;
    LabelKeyScope scope;
    void (*apply)(LabelUpdate& u, const LabelKeyArg& a);
};

// Fonts, position, size, shadow and look ("size" ... "dodefault").
std::span<const LabelKeyRule> TextKeyRules();
// Picture frames and animation, drawing order, visibility and lifetime ("gifstart" ... "dispose").
std::span<const LabelKeyRule> PictureKeyRules();

// Reads a value by kind; false when it has the wrong type (the update ends there).
bool ReadKeyArg(LabelKeyKind kind, const common::JsonValue& value, LabelKeyArg& out);

// Round half to even, kept inside a range safe for pixel arithmetic.
int RoundInt(double v);
// A whole number kept inside the int range.
int ClampInt(int64_t v);

}  // namespace zindo::overlay
