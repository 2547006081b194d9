// Script strings are stored as UTF-8 but measured as the Windows engine measures them: in UTF-16
// code units (Len, Mid, InStr positions, RegExp FirstIndex), with Asc/Chr in Windows-1252 and
// AscW/ChrW in UTF-16. These helpers convert between unit positions and byte offsets; text that
// is all ASCII takes the fast path where both are the same. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zindo::vbscript {

bool IsAscii(std::string_view s);
// Number of UTF-16 code units of s (a character past U+FFFF counts two).
size_t TextUnits(std::string_view s);
// Byte offset of the character at unit index `units` (the size of s when past the end).
size_t ByteOffsetOfUnit(std::string_view s, size_t units);
// Unit index of the character that starts at byte offset `bytes`.
size_t UnitOfByteOffset(std::string_view s, size_t bytes);
// The characters of s in reverse order.
std::string ReverseText(std::string_view s);

// UTF-8 of one UTF-16 code unit or code point (a lone surrogate is kept as its three bytes).
std::string Utf8OfCodePoint(uint32_t cp);
// The first character of s as a code point (s must not be empty); bytes that are not UTF-8 read
// as themselves.
uint32_t FirstCodePoint(std::string_view s);
// Windows-1252: the character of a byte, and the byte of a character ('?' when it has none).
uint32_t CodePointOfWindows1252(uint8_t byte);
uint8_t Windows1252OfCodePoint(uint32_t cp);

}  // namespace zindo::vbscript
