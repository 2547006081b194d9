/*
 * Measures and indexes UTF-8 script text in UTF-16 code units by stepping over sequences using
 * only their lead byte. A four-byte sequence counts two units; any other sequence, or a stray
 * byte, counts one. walk carries a byte offset and a unit count together until a condition holds,
 * and TextUnits, ByteOffsetOfUnit and UnitOfByteOffset differ only in that condition. The
 * Windows-1252 helpers map bytes to characters through one 32-entry table, falling back to
 * Latin-1.
 */
#include "vbscript/text_units.h"

#include <algorithm>

namespace zindo::vbscript {

namespace {

// Length of the UTF-8 sequence a lead byte starts (1 for a byte that starts none).
size_t sequenceLength(unsigned char lead) {
    // Continuation bytes (0x80..0xBF) and bytes 0xF8 and above step as single bytes, so any input
    // still advances.
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    return 1;
}

// The sequence at s[i], clamped to the text; its unit count is 2 for four-byte sequences.
size_t stepAt(std::string_view s, size_t i) { return std::min(sequenceLength(static_cast<unsigned char>(s[i])), s.size() - i); }

// Windows-1252's 0x80..0x9F; the rest of the bytes are Latin-1.
constexpr uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

namespace {

struct Place {
    size_t bytes = 0;
    size_t units = 0;
};

// Walks s a character at a time from its start until `done(place)` or the end.
template <typename Done>
Place walk(std::string_view s, Done done) {
    Place at;
    while (at.bytes < s.size() && !done(at)) {
        const size_t n = stepAt(s, at.bytes);
        // For "a😀b": a gives bytes 1, units 1; 😀 gives bytes 5, units 3; b gives bytes 6, units 4.
        at.units += n == 4 ? 2 : 1;
        at.bytes += n;
    }
    return at;
}

}  // namespace

size_t TextUnits(std::string_view s) {
    if (IsAscii(s)) return s.size();
    return walk(s, [](const Place&) { return false; }).units;
}

// Stops at the first character whose unit index reaches `units`. In "a😀b", unit 2 (the second half
// of 😀) maps to byte 5, just past the emoji.
size_t ByteOffsetOfUnit(std::string_view s, size_t units) {
    return walk(s, [&](const Place& at) { return at.units >= units; }).bytes;
}

size_t UnitOfByteOffset(std::string_view s, size_t bytes) {
    return walk(s, [&](const Place& at) { return at.bytes >= bytes; }).units;
}

// Each whole sequence is copied to the mirrored position, so multi-byte characters keep their
// internal byte order: "aé" (61 C3 A9) becomes C3 A9 61.
std::string ReverseText(std::string_view s) {
    std::string out(s.size(), '\0');
    size_t end = s.size();
    for (size_t i = 0; i < s.size();) {
        const size_t n = stepAt(s, i);
        end -= n;
        std::copy_n(s.begin() + static_cast<std::ptrdiff_t>(i), n, out.begin() + static_cast<std::ptrdiff_t>(end));
        i += n;
    }
    return out;
}

// No check of the value: surrogates take the three-byte form, and values from 0x10000 up take the
// four-byte form.
std::string Utf8OfCodePoint(uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Continuation bytes are not checked. A sequence truncated by the end of s falls to the default
// and returns its lead byte.
uint32_t FirstCodePoint(std::string_view s) {
    const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i])); };
    const size_t n = stepAt(s, 0);
    switch (n) {
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default: return b(0);
    }
}

uint32_t CodePointOfWindows1252(uint8_t byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

// A code point with no entry in the table gives '?'.
uint8_t Windows1252OfCodePoint(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) return static_cast<uint8_t>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return static_cast<uint8_t>(0x80 + i);
    return '?';
}

}  // namespace zindo::vbscript
