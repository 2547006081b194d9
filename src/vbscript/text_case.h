// Letter case of script text as the Windows engine treats it: each character maps to one
// character by Unicode's simple case mapping (no expansion: "ß" stays "ß", and a string keeps
// its length in UTF-16 units), and text comparison (vbTextCompare) compares the lower-case forms
// character by character. The mappings are the C library's for its "C.UTF-8" locale, over all of
// Unicode, whatever locale the process runs in. Script identifiers are not folded here: the lexer
// folds them ASCII only. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zindo::vbscript {

// LCase and UCase. Bytes that are not well-formed UTF-8 are kept as they are.
std::string LowerText(std::string_view s);
std::string UpperText(std::string_view s);

// -1, 0 or 1 as a orders before, the same as or after b, letter case ignored (the order of the
// lower-case code points).
int CompareTextIgnoringCase(std::string_view a, std::string_view b);

// Byte offsets of a match and just past it; with letter case ignored the matched text may be
// longer or shorter in bytes than what was looked for ("İ" is found by "i").
struct TextMatch {
    size_t at = 0;
    size_t end = 0;
};
// The first match of needle in hay starting at or after byte `from` (a character start),
// ignoring letter case when `text` is set. An empty needle matches at `from`.
std::optional<TextMatch> FindText(std::string_view hay, std::string_view needle, size_t from, bool text);
// The last match of needle that ends at or before byte `end` (a character boundary).
std::optional<TextMatch> FindLastText(std::string_view hay, std::string_view needle, size_t end, bool text);

}  // namespace zindo::vbscript
