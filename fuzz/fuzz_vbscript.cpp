// libFuzzer target: the VBScript lexer and parser on arbitrary bytes. Every input either parses
// or ends in a ScriptError with a position; nothing else may escape, crash or recurse without
// bound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vbscript/error.h"
#include "vbscript/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        zindo::vbscript::Parser(text).parseProgram();
    } catch (const zindo::vbscript::ScriptError& e) {
        if (e.line < 1 || e.column < 1) __builtin_trap();
    }
    try {
        zindo::vbscript::Parser(text).parseExpressionOnly();
    } catch (const zindo::vbscript::ScriptError&) {
    }
    return 0;
}
