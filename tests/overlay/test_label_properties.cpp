// Shadow and outline keys of a label's property text.
#include <gtest/gtest.h>

#include "overlay/font_object.h"
#include "overlay/label_properties.h"

namespace zindo {
namespace {

// ApplyLabelProperties is called straight on a TFontObject built with a null argument, with no
// form around it. Each case checks two things: the ShadowType that results, and whether the
// label's changed flag is set. Texts with a key outside shadow and outline, a first key other than
// "mt":2, bad JSON or an empty string must leave both untouched.
TEST(LabelProperties, ShadowAndOutlineKeys) {
    struct Case {
        int typeBefore;
        const char* special;
        int typeAfter;
        bool changed;
    };
    const Case cases[] = {
        {0, R"({"mt":2,"outline":1})", 2, true},
        {1, R"({"mt":2,"outline":3})", 1, true},  // a drop shadow stays
        {0, R"({"mt":2,"outline":3})", 3, true},
        {2, R"({"mt":2,"shadowstate":0})", 0, true},
        {0, R"({"mt":2,"shadowstate":7})", 1, true},
        {0, R"({"mt":2,"shadowtype":4})", 4, true},
        {0, R"({"mt":1,"outline":1})", 0, false},  // an animation text
        {0, R"({"mt":2,"size":5})", 0, false},     // keys not handled here
        {0, "not json {", 0, false},
        {0, "", 0, false},
    };
    // Each case builds a new label, so the changed flag and ShadowType of one case cannot carry
    // into the next.
    for (const Case& c : cases) {
        TFontObject label(nullptr);
        label.ShadowType = c.typeBefore;
        ApplyLabelProperties(label, QString::fromUtf8(c.special));
        EXPECT_EQ(label.ShadowType, c.typeAfter) << c.special;
        EXPECT_EQ(label.changed, c.changed) << c.special;
    }
    // The shadow colour and the two pixel offsets are copied as given. 16777215 is read as
    // 0xFFFFFF.
    TFontObject label(nullptr);
    ApplyLabelProperties(label, R"({"mt":2,"shadowcolor":16777215,"xoffpix":2,"yoffpix":5})");
    EXPECT_EQ(label.shadowcolor, 0xFFFFFFu);
    EXPECT_EQ(label.Shadow_xOffset, 2);
    EXPECT_EQ(label.Shadow_yOffset, 5);
}

}  // namespace
}  // namespace zindo
