// Turns script text into tokens on demand (the parser pulls them one at a time, so a large
// script is never held twice). Case-insensitive keywords, "_" line continuation, "'" and Rem
// comments, ":" statement separators. One thread; the text must outlive the lexer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zindo::vbscript {

enum class Tok : uint8_t {
    End, Newline, Colon, Ident, Integer, Double, String, Date,
    LParen, RParen, Comma, Dot, Assign /* = */, Plus, Minus, Star, Slash, Backslash, Caret,
    Amp, Lt, Le, Gt, Ge, Ne,
};

// Keywords the parser looks for; identifiers that are none carry Kw::None.
enum class Kw : uint8_t {
    None, And, ByRef, ByVal, Call, Case, Class, Const, Default, Dim, Do, Each, Else, ElseIf,
    Empty, End, Eqv, Erase, Error, Exit, Explicit, False, For, Function, Get, GoTo, If, Imp, In,
    Is, Let, Loop, Me, Mod, New, Next, Not, Nothing, Null, On, Option, Or, Preserve, Private,
    Property, Public, ReDim, Resume, Select, Set, Step, Stop, Sub, Then, To, True, Until, Wend, While,
    With, Xor,
};

struct Token {
    Tok type = Tok::End;
    Kw kw = Kw::None;
    bool spaceBefore = false;  // whitespace before it (tells "a (1)" from "a(1)")
    int line = 1;
    int column = 1;
    std::string_view text;     // identifiers: as written
    std::string str;           // string literals: the value
    double number = 0;         // Integer, Double, Date
};

class Lexer {
public:
    explicit Lexer(std::string_view source);
    // The next token; throws ScriptError (1032 Invalid character, 1033 Unterminated string
    // constant, 1013 Invalid number) with its line and column.
    Token next();

private:
    Token make(Tok t, size_t start) const;
    [[noreturn]] void fail(int number, size_t at) const;
    void skipBlanks(bool& sawSpace);
    Token number(size_t start);
    // Length of a "&H1F" / "&O17" literal starting at `at`, or 0 when the "&" is an operator:
    // the digit run must be non-empty and not run on into a name ("&HighScore" is "& HighScore").
    size_t radixLength(size_t at) const;
    Token radixNumber(size_t start);
    Token stringLiteral(size_t start);
    Token dateLiteral(size_t start);
    Token identifier(size_t start);
    Token symbol(size_t start);
    int columnOf(size_t at) const { return static_cast<int>(at - lineStart_) + 1; }
    void newline(size_t after);

    std::string_view src_;
    size_t pos_ = 0;
    int line_ = 1;
    size_t lineStart_ = 0;
    Tok last_ = Tok::Newline;
};

// Lower-case ASCII copy of a name (names are case-insensitive).
std::string LowerName(std::string_view s);

}  // namespace zindo::vbscript
