#include "vbscript/text_case.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <vector>

#include "vbscript/text_units.h"

namespace zindo::vbscript {

namespace {

// glibc's "C.UTF-8" carries Unicode's simple case mappings for every code point, whatever the
// process's own locale is. Made once and never changed; null when the C library has no such
// locale, and then only ASCII letters change case.
locale_t unicodeLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

uint32_t asciiLower(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
uint32_t asciiUpper(uint32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// The simple case mapping of one code point. A mapping that would change the character's
// UTF-16 length (none does in Unicode today) is not made, so unit positions stay where they are.
uint32_t mapCase(uint32_t cp, bool upper) {
    if (cp < 0x80) return upper ? asciiUpper(cp) : asciiLower(cp);
    if ((cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) return cp;
    const locale_t locale = unicodeLocale();
    if (!locale) return cp;
    const auto mapped = static_cast<uint32_t>(upper ? towupper_l(static_cast<wint_t>(cp), locale)
                                                    : towlower_l(static_cast<wint_t>(cp), locale));
    return (mapped > 0xFFFF) == (cp > 0xFFFF) ? mapped : cp;
}

// One character of s at byte i: its code point and its length in bytes. A sequence that is
// not well-formed UTF-8 is one byte long; `wellFormed` tells it apart from a code point of the
// same value.
struct Char {
    uint32_t cp;
    size_t bytes;
    bool wellFormed;
};

Char charAt(std::string_view s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i + k])); };
    const uint32_t lead = byte(0);
    if (lead < 0x80) return {lead, 1, true};
    const size_t n = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC0 && lead < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return {lead, 1, false};
    uint32_t cp = n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return {lead, 1, false};
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    return {cp, n, true};
}

// The character at byte i in lower case; bytes that are not UTF-8 compare as themselves, after
// every code point.
uint32_t foldedAt(std::string_view s, size_t i, size_t& bytes) {
    const Char c = charAt(s, i);
    bytes = c.bytes;
    return c.wellFormed ? mapCase(c.cp, false) : 0x110000 + c.cp;
}

std::string mapText(std::string_view s, bool upper) {
    if (IsAscii(s)) {
        std::string out(s);
        for (char& c : out) c = static_cast<char>(mapCase(static_cast<unsigned char>(c), upper));
        return out;
    }
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const Char c = charAt(s, i);
        const uint32_t mapped = c.wellFormed ? mapCase(c.cp, upper) : c.cp;
        if (mapped == c.cp) out.append(s.substr(i, c.bytes));
        else out += Utf8OfCodePoint(mapped);
        i += c.bytes;
    }
    return out;
}

// Where a match of needle that starts at byte `at` of hay ends, letter case ignored; npos when
// none starts there.
size_t matchEnd(std::string_view hay, size_t at, std::string_view needle) {
    size_t i = at, j = 0;
    while (j < needle.size()) {
        if (i >= hay.size()) return std::string_view::npos;
        size_t hb = 0, nb = 0;
        if (foldedAt(hay, i, hb) != foldedAt(needle, j, nb)) return std::string_view::npos;
        i += hb;
        j += nb;
    }
    return i;
}

bool sameAsciiIgnoringCase(char x, char y) {
    return asciiLower(static_cast<unsigned char>(x)) == asciiLower(static_cast<unsigned char>(y));
}

}  // namespace

std::string LowerText(std::string_view s) { return mapText(s, false); }
std::string UpperText(std::string_view s) { return mapText(s, true); }

int CompareTextIgnoringCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        size_t na = 0, nb = 0;
        const uint32_t x = foldedAt(a, i, na), y = foldedAt(b, j, nb);
        if (x != y) return x < y ? -1 : 1;
        i += na;
        j += nb;
    }
    return i < a.size() ? 1 : j < b.size() ? -1 : 0;
}

std::optional<TextMatch> FindText(std::string_view hay, std::string_view needle, size_t from, bool text) {
    if (from > hay.size()) return std::nullopt;
    if (!text || (IsAscii(hay) && IsAscii(needle))) {
        const auto begin = hay.begin() + static_cast<std::ptrdiff_t>(from);
        const auto it = text ? std::search(begin, hay.end(), needle.begin(), needle.end(), sameAsciiIgnoringCase)
                             : std::search(begin, hay.end(), needle.begin(), needle.end());
        if (it == hay.end() && !needle.empty()) return std::nullopt;
        const auto at = static_cast<size_t>(it - hay.begin());
        return TextMatch{at, at + needle.size()};
    }
    for (size_t at = from;; at += charAt(hay, at).bytes) {
        if (const size_t end = matchEnd(hay, at, needle); end != std::string_view::npos) return TextMatch{at, end};
        if (at >= hay.size()) return std::nullopt;
    }
}

std::optional<TextMatch> FindLastText(std::string_view hay, std::string_view needle, size_t end, bool text) {
    hay = hay.substr(0, end);
    if (!text || (IsAscii(hay) && IsAscii(needle))) {
        if (hay.size() < needle.size()) return std::nullopt;
        for (size_t at = hay.size() - needle.size() + 1; at-- > 0;) {
            const std::string_view here = hay.substr(at, needle.size());
            if (text ? std::equal(here.begin(), here.end(), needle.begin(), sameAsciiIgnoringCase) : here == needle)
                return TextMatch{at, at + needle.size()};
        }
        return std::nullopt;
    }
    std::vector<size_t> starts;
    for (size_t at = 0; at <= hay.size(); at += at < hay.size() ? charAt(hay, at).bytes : 1) starts.push_back(at);
    for (auto at = starts.rbegin(); at != starts.rend(); ++at) {
        if (const size_t matched = matchEnd(hay, *at, needle); matched != std::string_view::npos) return TextMatch{*at, matched};
    }
    return std::nullopt;
}

}  // namespace zindo::vbscript
