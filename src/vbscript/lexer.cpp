/*
 * Turns VBScript source into tokens, one per call to next. Before a token, next skips blanks and
 * "_" line continuations. It drops apostrophe and Rem comments and picks a reader by the first
 * character: number, &H/&O number, string, date, name or symbol. The lexer keeps the position, the
 * line, the line's start (for columns) and the last token's type. The last type decides whether
 * ".5" is a number and whether a word after a dot is a member name. Every error throws a
 * ScriptError with line and column, marked as a compilation error.
 */
#include "vbscript/lexer.h"

#include "vbscript/coerce.h"
#include "vbscript/error.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace zindo::vbscript {

namespace {

// Bytes from 0x80 up count as letters, so UTF-8 names lex as identifiers.
bool isIdentStart(unsigned char c) { return std::isalpha(c) || c >= 0x80; }
bool isIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

// Keys are lower case. identifier looks up only words of 8 characters or fewer, and the longest
// keywords here ("explicit", "function", "preserve", "property") are 8.
const std::unordered_map<std::string, Kw>& keywords() {
    static const std::unordered_map<std::string, Kw> table = {
        {"and", Kw::And}, {"byref", Kw::ByRef}, {"byval", Kw::ByVal}, {"call", Kw::Call},
        {"case", Kw::Case}, {"class", Kw::Class}, {"const", Kw::Const}, {"default", Kw::Default},
        {"dim", Kw::Dim}, {"do", Kw::Do}, {"each", Kw::Each}, {"else", Kw::Else},
        {"elseif", Kw::ElseIf}, {"empty", Kw::Empty}, {"end", Kw::End}, {"eqv", Kw::Eqv},
        {"erase", Kw::Erase}, {"error", Kw::Error}, {"exit", Kw::Exit}, {"explicit", Kw::Explicit},
        {"false", Kw::False}, {"for", Kw::For}, {"function", Kw::Function}, {"get", Kw::Get},
        {"goto", Kw::GoTo}, {"if", Kw::If}, {"imp", Kw::Imp}, {"in", Kw::In}, {"is", Kw::Is},
        {"let", Kw::Let}, {"loop", Kw::Loop}, {"me", Kw::Me}, {"mod", Kw::Mod}, {"new", Kw::New},
        {"next", Kw::Next}, {"not", Kw::Not}, {"nothing", Kw::Nothing}, {"null", Kw::Null},
        {"on", Kw::On}, {"option", Kw::Option}, {"or", Kw::Or}, {"preserve", Kw::Preserve},
        {"private", Kw::Private}, {"property", Kw::Property}, {"public", Kw::Public},
        {"redim", Kw::ReDim}, {"resume", Kw::Resume}, {"select", Kw::Select}, {"set", Kw::Set},
        {"step", Kw::Step}, {"stop", Kw::Stop}, {"sub", Kw::Sub}, {"then", Kw::Then}, {"to", Kw::To}, {"true", Kw::True},
        {"until", Kw::Until}, {"wend", Kw::Wend}, {"while", Kw::While}, {"with", Kw::With},
        {"xor", Kw::Xor},
    };
    return table;
}

}  // namespace

std::string LowerName(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Lexer::Lexer(std::string_view source) : src_(source) {
    // A UTF-8 byte order mark is skipped. lineStart_ moves past it too, so first-line columns
    // start after it.
    if (src_.size() >= 3 && std::memcmp(src_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = lineStart_ = 3;
}

void Lexer::fail(int number, size_t at) const {
    ScriptError e(number, ErrorDescription(number), line_, columnOf(at));
    e.source = "VBScript compilation error";
    throw e;
}

Token Lexer::make(Tok t, size_t start) const {
    Token tok;
    tok.type = t;
    tok.line = line_;
    tok.column = columnOf(start);
    tok.text = src_.substr(start, pos_ - start);
    return tok;
}

// Columns of later tokens are measured from lineStart_.
void Lexer::newline(size_t after) {
    pos_ = after;
    ++line_;
    lineStart_ = pos_;
}

void Lexer::skipBlanks(bool& sawSpace) {
    while (pos_ < src_.size()) {
        const char c = src_[pos_];
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
            ++pos_;
            sawSpace = true;
        } else if (c == '_' && (pos_ + 1 >= src_.size() || std::strchr(" \t\r\n", src_[pos_ + 1]))) {
            // Continuation: "_" with only blanks up to the end of the line.
            size_t p = pos_ + 1;
            while (p < src_.size() && (src_[p] == ' ' || src_[p] == '\t')) ++p;
            // A "_" followed by blanks and then more code is not a continuation; it is left for
            // next to read.
            if (p < src_.size() && src_[p] != '\r' && src_[p] != '\n') return;
            // CRLF, CR or LF each end the continued line, and so does the end of the source.
            if (p < src_.size() && src_[p] == '\r') ++p;
            if (p < src_.size() && src_[p] == '\n') ++p;
            newline(p);
            sawSpace = true;
        } else {
            return;
        }
    }
}

Token Lexer::next() {
    bool space = false;
    skipBlanks(space);
    const size_t start = pos_;
    Token tok;
    if (pos_ >= src_.size()) {
        tok = make(Tok::End, start);
    } else {
        const unsigned char c = src_[pos_];
        if (c == '\'') {
            while (pos_ < src_.size() && src_[pos_] != '\n' && src_[pos_] != '\r') ++pos_;
            // The comment stops before the line break, so the Newline token still ends the
            // statement.
            return next();
        }
        if (c == '\r' || c == '\n') {
            // CRLF gives a single Newline token.
            const size_t p = pos_ + ((c == '\r' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '\n') ? 2 : 1);
            tok = make(Tok::Newline, start);
            newline(p);
        } else if (std::isdigit(c) || (c == '.' && pos_ + 1 < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_ + 1])) &&
                                       (space || (last_ != Tok::Ident && last_ != Tok::RParen)))) {
            // ".5" is a number unless it is glued to a name or ")" ("a.5" stays a member access,
            // which then fails); "Sub1 .3" passes the number .3.
            tok = number(start);
        } else if (c == '&' && radixLength(pos_) > 0) {
            // radixLength is 0 for "&" that is not a radix number, and that "&" lexes as the
            // concatenation operator.
            tok = radixNumber(start);
        } else if (c == '"') {
            tok = stringLiteral(start);
        } else if (c == '#') {
            tok = dateLiteral(start);
        } else if (isIdentStart(c) || c == '[') {
            tok = identifier(start);
            // Right after a dot a word names a member ("obj.Rem", "obj.If", ".End"), whatever
            // keyword it spells; "[Rem]" is a name too.
            if (last_ == Tok::Dot && !space) tok.kw = Kw::None;
            else if (c != '[' && tok.kw == Kw::None && tok.text.size() == 3 && LowerName(tok.text) == "rem") {
                while (pos_ < src_.size() && src_[pos_] != '\n' && src_[pos_] != '\r') ++pos_;
                // Rem is dropped like an apostrophe comment, but not as "[Rem]" or after a dot.
                return next();
            }
        } else {
            tok = symbol(start);
        }
    }
    // spaceBefore is true after blanks or a line continuation.
    tok.spaceBefore = space;
    last_ = tok.type;
    return tok;
}

// Reads digits, an optional fraction and an exponent, for example "12" is Integer 12, "2.5" or
// "1e3" is Double, and "3000000000" is Double because it passes 2147483647. An "e" with no digits
// after it is not read, so "1e" gives 1 followed by a name.
Token Lexer::number(size_t start) {
    while (pos_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_]))) ++pos_;
    bool isDouble = false;
    if (pos_ < src_.size() && src_[pos_] == '.') {
        isDouble = true;
        ++pos_;
        while (pos_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_]))) ++pos_;
    }
    if (pos_ < src_.size() && (src_[pos_] == 'e' || src_[pos_] == 'E')) {
        size_t p = pos_ + 1;
        if (p < src_.size() && (src_[p] == '+' || src_[p] == '-')) ++p;
        if (p < src_.size() && std::isdigit(static_cast<unsigned char>(src_[p]))) {
            isDouble = true;
            while (p < src_.size() && std::isdigit(static_cast<unsigned char>(src_[p]))) ++p;
            pos_ = p;
        }
    }
    Token tok = make(Tok::Double, start);
    tok.number = std::strtod(std::string(tok.text).c_str(), nullptr);
    // A value too big for a double, such as "1e999", is error 1013.
    if (!std::isfinite(tok.number)) fail(1013, start);
    if (!isDouble && tok.number <= 2147483647.0) tok.type = Tok::Integer;
    return tok;
}

// Returns how many characters the &H or &O number spans, such as 4 for "&H1F", or 0 when it is not
// one.
size_t Lexer::radixLength(size_t at) const {
    if (at + 1 >= src_.size()) return 0;
    const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(src_[at + 1])));
    if (kind != 'h' && kind != 'o') return 0;
    size_t p = at + 2;
    while (p < src_.size() && (kind == 'h' ? std::isxdigit(static_cast<unsigned char>(src_[p]))
                                           : (src_[p] >= '0' && src_[p] <= '7'))) ++p;
    if (p == at + 2) return 0;
    if (p < src_.size() && isIdentChar(static_cast<unsigned char>(src_[p]))) {
        // "&HighScore" and "&Head" glued to a name are concatenations of that name; digits glued
        // to an operator word ("&h01or&h02") are a number followed by the operator.
        size_t q = p;
        while (q < src_.size() && isIdentChar(static_cast<unsigned char>(src_[q]))) ++q;
        static const char* const kOperatorWords[] = {"and", "or", "xor", "eqv", "imp", "mod", "is"};
        const std::string word = LowerName(src_.substr(p, q - p));
        // Hex digits followed by any other name characters give 0, so the "&" is read as
        // concatenation.
        if (std::none_of(std::begin(kOperatorWords), std::end(kOperatorWords),
                         [&](const char* w) { return word == w; }))
            return 0;
    }
    return p - at;
}

Token Lexer::radixNumber(size_t start) {
    pos_ += radixLength(start);
    // A trailing "&" marks the value as Long and is consumed.
    const bool longSuffix = pos_ < src_.size() && src_[pos_] == '&';
    Token tok = make(Tok::Integer, start);
    double n = 0;
    if (!ParseNumber(tok.text, n)) fail(1013, start);
    if (longSuffix) {
        // "&HFFFF&": the digits as a 32-bit value, not a negative 16-bit one.
        ++pos_;
        // When the digits come back as a negative 16-bit value and are at most four ("&H" plus
        // four), 65536 is added. For example, -1 from "&HFFFF&" becomes 65535.
        if (n < 0 && n >= -32768 && tok.text.size() <= 6) n += 65536;
    }
    tok.number = n;
    return tok;
}

// A doubled quote stands for one quote, so "a""b" gives a"b. Reaching a line break or the end of
// the source before the closing quote is error 1033.
Token Lexer::stringLiteral(size_t start) {
    std::string value;
    ++pos_;
    for (;;) {
        if (pos_ >= src_.size() || src_[pos_] == '\n' || src_[pos_] == '\r') fail(1033, start);
        if (src_[pos_] == '"') {
            if (pos_ + 1 < src_.size() && src_[pos_ + 1] == '"') {
                value += '"';
                pos_ += 2;
                continue;
            }
            ++pos_;
            break;
        }
        value += src_[pos_++];
    }
    Token tok = make(Tok::String, start);
    tok.str = std::move(value);
    return tok;
}

Token Lexer::dateLiteral(size_t start) {
    const size_t close = src_.find('#', pos_ + 1);
    const size_t eol = src_.find_first_of("\r\n", pos_ + 1);
    // The closing "#" must be on the same line. If no line break follows, eol is npos and any
    // closing "#" passes.
    if (close == std::string_view::npos || close > eol) fail(1032, start);
    double d = 0;
    if (!ParseDate(src_.substr(pos_ + 1, close - pos_ - 1), d)) fail(1032, start);
    pos_ = close + 1;
    Token tok = make(Tok::Date, start);
    tok.number = d;
    return tok;
}

Token Lexer::identifier(size_t start) {
    // A bracketed name is everything between the brackets and is never a keyword. It must close on
    // the same line, or it is error 1032.
    if (src_[pos_] == '[') {
        const size_t close = src_.find(']', pos_);
        const size_t eol = src_.find_first_of("\r\n", pos_);
        if (close == std::string_view::npos || close > eol) fail(1032, start);
        pos_ = close + 1;
        Token tok = make(Tok::Ident, start);
        tok.text = src_.substr(start + 1, close - start - 1);
        return tok;
    }
    while (pos_ < src_.size() && isIdentChar(static_cast<unsigned char>(src_[pos_]))) ++pos_;
    Token tok = make(Tok::Ident, start);
    // Longer words cannot be keywords, so the lookup and lower-casing are skipped.
    if (tok.text.size() <= 8) {
        const auto it = keywords().find(LowerName(tok.text));
        if (it != keywords().end()) tok.kw = it->second;
    }
    return tok;
}

Token Lexer::symbol(size_t start) {
    const char c = src_[pos_++];
    const char n = pos_ < src_.size() ? src_[pos_] : '\0';
    auto two = [&](Tok t) { ++pos_; return make(t, start); };
    switch (c) {
    case ':': return make(Tok::Colon, start);
    case '(': return make(Tok::LParen, start);
    case ')': return make(Tok::RParen, start);
    case ',': return make(Tok::Comma, start);
    case '.': return make(Tok::Dot, start);
    case '=':
        // "=>" and "=<" are read as ">=" and "<=".
        if (n == '>') return two(Tok::Ge);
        if (n == '<') return two(Tok::Le);
        return make(Tok::Assign, start);
    case '+': return make(Tok::Plus, start);
    case '-': return make(Tok::Minus, start);
    case '*': return make(Tok::Star, start);
    case '/': return make(Tok::Slash, start);
    case '\\': return make(Tok::Backslash, start);
    case '^': return make(Tok::Caret, start);
    case '&': return make(Tok::Amp, start);
    case '<':
        if (n == '=') return two(Tok::Le);
        if (n == '>') return two(Tok::Ne);
        return make(Tok::Lt, start);
    case '>':
        if (n == '=') return two(Tok::Ge);
        if (n == '<') return two(Tok::Ne);  // "><" is "<>"
        return make(Tok::Gt, start);
    // Any other character is error 1032.
    default:
        fail(1032, start);
    }
}

}  // namespace zindo::vbscript
