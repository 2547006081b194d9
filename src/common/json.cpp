/*
 * Holds a dynamically typed value with lenient conversions between kinds, plus a parser for loose
 * JSON. The parser accepts comments, single quotes, unquoted keys and words, doubled quotes inside
 * texts, \x escapes and a trailing comma in objects. parseLenientJson runs one Parser, which
 * recurses through parseValue into objects and arrays up to kMaxDepth levels; any syntax error
 * fails the whole document. Object members keep insertion order, and set replaces a member of the
 * same key in place.
 */
#include "common/json.h"

#include <cmath>
#include <limits>

namespace zindo::common {

JsonValue JsonValue::makeBool(bool b) { JsonValue v; v.kind_ = Kind::Bool; v.bool_ = b; return v; }
JsonValue JsonValue::makeInteger(int64_t i) { JsonValue v; v.kind_ = Kind::Integer; v.int_ = i; return v; }
JsonValue JsonValue::makeDouble(double d) { JsonValue v; v.kind_ = Kind::Double; v.double_ = d; return v; }
JsonValue JsonValue::makeText(QString s) { JsonValue v; v.kind_ = Kind::Text; v.text_ = std::move(s); return v; }
JsonValue JsonValue::makeObject() { JsonValue v; v.kind_ = Kind::Object; return v; }
JsonValue JsonValue::makeArray() { JsonValue v; v.kind_ = Kind::Array; return v; }

QString JsonValue::asText() const {
    switch (kind_) {
    case Kind::Null: return QString();
    case Kind::Bool: return bool_ ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Integer: return QString::number(int_);
    // Seventeen significant digits make the text read back as the same double; 0.1 prints as
    // 0.10000000000000001.
    case Kind::Double: return QString::number(double_, 'g', 17);
    case Kind::Text: return text_;
    case Kind::Object: return QStringLiteral("{object}");
    case Kind::Array: return QStringLiteral("[array]");
    }
    return QString();
}

int64_t JsonValue::asInt64() const {
    switch (kind_) {
    case Kind::Bool: return bool_ ? 1 : 0;
    case Kind::Integer: return int_;
    case Kind::Double: {
        if (!std::isfinite(double_)) return 0;
        // The bounds sit a little inside the int64 range, so the cast never sees a value it cannot
        // hold: 1e19 gives 0, and 2.9 truncates to 2.
        if (double_ >= 9.2e18 || double_ <= -9.2e18) return 0;
        return static_cast<int64_t>(double_);
    }
    case Kind::Text: {
        bool ok = false;
        // " 42 " reads 42, while "4.2" fails and gives 0.
        const qlonglong v = text_.trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
    default: return 0;
    }
}

double JsonValue::asDouble() const {
    switch (kind_) {
    case Kind::Bool: return bool_ ? 1.0 : 0.0;
    case Kind::Integer: return static_cast<double>(int_);
    case Kind::Double: return double_;
    case Kind::Text: {
        bool ok = false;
        const double v = text_.trimmed().toDouble(&ok);
        return ok ? v : 0.0;
    }
    default: return 0.0;
    }
}

bool JsonValue::asBool() const {
    switch (kind_) {
    case Kind::Bool: return bool_;
    case Kind::Integer: return int_ != 0;
    case Kind::Double: return double_ != 0.0;
    // Only "true" in any letter case; "1" or "yes" give false.
    case Kind::Text: return text_.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    default: return false;
    }
}

// A linear scan; set keeps keys unique, so at most one member matches.
const JsonValue* JsonValue::find(const QString& key) const {
    for (const auto& m : members_)
        if (m.first == key) return &m.second;
    return nullptr;
}

std::optional<int64_t> JsonValue::getInt64(const QString& key) const {
    const JsonValue* v = find(key);
    if (!v) return std::nullopt;
    return v->asInt64();
}

std::optional<int32_t> JsonValue::getInt(const QString& key) const {
    auto v = getInt64(key);
    if (!v) return std::nullopt;
    // Keeps the low 32 bits: 4294967297 reads 1, and 2147483648 reads INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*v)));
}

std::optional<QString> JsonValue::getText(const QString& key) const {
    const JsonValue* v = find(key);
    if (!v) return std::nullopt;
    return v->asText();
}

void JsonValue::set(const QString& key, JsonValue v) {
    for (auto& m : members_) {
        if (m.first == key) {
            m.second = std::move(v);
            return;
        }
    }
    members_.emplace_back(key, std::move(v));
}

namespace {

// Bounds the recursion of parseValue; nesting deeper than this fails the document.
constexpr int kMaxDepth = 256;

class Parser {
public:
    explicit Parser(const QString& s) : s_(s), n_(s.size()) {}

    std::optional<JsonValue> parseDocument() {
        skipSpace();
        auto v = parseValue(0, QChar());
        if (!v) return std::nullopt;
        skipSpace();
        // Text left after the value fails the document, as in "{} x".
        if (failed_ || pos_ != n_) return std::nullopt;
        return v;
    }

private:
    const QString& s_;
    const qsizetype n_;
    qsizetype pos_ = 0;
    bool failed_ = false;

    // Returns a null QChar past the end, so callers compare characters without checking bounds
    // first.
    QChar peek(qsizetype off = 0) const { return pos_ + off < n_ ? s_[pos_ + off] : QChar(); }
    bool atEnd() const { return pos_ >= n_; }

    // Blanks and both comment forms.
    void skipSpace() {
        while (!atEnd()) {
            const QChar c = peek();
            // Control characters count as blanks too, so stray NULs or form feeds between tokens
            // are skipped.
            if (c.isSpace() || c.unicode() < 0x20) {
                ++pos_;
            } else if (c == u'/' && peek(1) == u'/') {
                pos_ += 2;
                while (!atEnd() && peek() != u'\n' && peek() != u'\r') ++pos_;
            } else if (c == u'/' && peek(1) == u'*') {
                pos_ += 2;
                while (!atEnd() && !(peek() == u'*' && peek(1) == u'/')) ++pos_;
                if (atEnd()) return;  // unterminated comment runs to the end
                pos_ += 2;
            } else {
                return;
            }
        }
    }

    static int hexValue(QChar c) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') return u - '0';
        if (u >= 'a' && u <= 'f') return u - 'a' + 10;
        if (u >= 'A' && u <= 'F') return u - 'A' + 10;
        return -1;
    }

    // Stops at the first non-hex character with pos_ partly advanced; the caller then fails the
    // whole document.
    bool readHex(int digits, char16_t* out) {
        int v = 0;
        for (int i = 0; i < digits; ++i) {
            const int h = hexValue(peek());
            if (h < 0) return false;
            v = v * 16 + h;
            ++pos_;
        }
        *out = static_cast<char16_t>(v);
        return true;
    }

    std::optional<QString> parseQuoted() {
        // The opening character, double or single quote, is also the closer, so the other kind of
        // quote inside is plain text.
        const QChar quote = peek();
        ++pos_;
        QString out;
        while (true) {
            if (atEnd()) return std::nullopt;
            const QChar c = peek();
            ++pos_;
            if (c == quote) {
                // A doubled quote inside a quoted text stands for one quote, the way the
                // server writes quotes into texts; valid JSON never has a closing quote
                // followed by another, so no other text reads differently.
                if (atEnd() || peek() != quote) return out;
                ++pos_;
                out.append(c);
                continue;
            }
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            // A backslash as the last character fails the text.
            if (atEnd()) return std::nullopt;
            const QChar e = peek();
            ++pos_;
            switch (e.unicode()) {
            case 'b': out.append(QChar(0x08)); break;
            case 'f': out.append(QChar(0x0C)); break;
            case 'n': out.append(QChar(0x0A)); break;
            case 'r': out.append(QChar(0x0D)); break;
            case 't': out.append(QChar(0x09)); break;
            case 'u': {
                char16_t u = 0;
                if (!readHex(4, &u)) return std::nullopt;
                out.append(QChar(u));
                break;
            }
            case 'x': {
                char16_t u = 0;
                if (!readHex(2, &u)) return std::nullopt;
                out.append(QChar(u));
                break;
            }
            // Any other escaped character stands for itself, so an escaped quote gives a quote and
            // an escaped slash gives a slash.
            default: out.append(e); break;
            }
        }
    }

    // A word without quotes: a number, true/false/null, or a text that ends before the next
    // "," or "}" (or "]" inside an array), trailing blanks removed. A "]" in an object member's
    // value is part of the text: sound names arrive unquoted and may hold brackets.
    std::optional<JsonValue> parseWord(QChar closer) {
        const qsizetype start = pos_;
        while (!atEnd()) {
            const QChar c = peek();
            if (c == u',' || c == u'}' || (c == u']' && closer == u']')) break;
            // A comment start ends the word, so "5 // note" reads 5.
            if (c == u'/' && (peek(1) == u'/' || peek(1) == u'*')) break;
            ++pos_;
        }
        QString word = s_.mid(start, pos_ - start);
        while (!word.isEmpty() && (word.back().isSpace() || word.back().unicode() < 0x20)) word.chop(1);
        if (word.isEmpty()) return std::nullopt;
        if (word == u"true") return JsonValue::makeBool(true);
        if (word == u"false") return JsonValue::makeBool(false);
        if (word == u"null") return JsonValue();
        bool ok = false;
        // Integer first: "42" becomes an Integer; "1.5" and "1e3" fail that and become Doubles. A
        // decimal too large for int64 fails toLongLong and also becomes a Double.
        const qlonglong i = word.toLongLong(&ok, 10);
        if (ok && isPlainNumber(word, false)) return JsonValue::makeInteger(i);
        if (isPlainNumber(word, true)) {
            const double d = word.toDouble(&ok);
            if (ok) return JsonValue::makeDouble(d);
        }
        return JsonValue::makeText(word);
    }

    // Strict JSON number syntax, so words like "0x10" or "1e" stay texts.
    static bool isPlainNumber(const QString& w, bool allowFraction) {
        qsizetype i = 0;
        const qsizetype n = w.size();
        if (i < n && (w[i] == u'-' || w[i] == u'+')) ++i;
        qsizetype digits = 0;
        // isDigit alone accepts non-ASCII digits, so the code limit keeps only 0 to 9.
        while (i < n && w[i].isDigit() && w[i].unicode() < 128) { ++i; ++digits; }
        if (digits == 0) return false;
        if (!allowFraction) return i == n;
        if (i < n && w[i] == u'.') {
            ++i;
            qsizetype frac = 0;
            while (i < n && w[i].unicode() >= '0' && w[i].unicode() <= '9') { ++i; ++frac; }
            if (frac == 0) return false;
        }
        if (i < n && (w[i] == u'e' || w[i] == u'E')) {
            ++i;
            if (i < n && (w[i] == u'-' || w[i] == u'+')) ++i;
            qsizetype ex = 0;
            while (i < n && w[i].unicode() >= '0' && w[i].unicode() <= '9') { ++i; ++ex; }
            if (ex == 0) return false;
        }
        return i == n;
    }

    // closer is passed down so an unquoted word knows whether "]" ends it.
    std::optional<JsonValue> parseValue(int depth, QChar closer) {
        if (depth > kMaxDepth) return std::nullopt;
        skipSpace();
        if (atEnd()) return std::nullopt;
        const QChar c = peek();
        if (c == u'{') return parseObject(depth);
        if (c == u'[') return parseArray(depth);
        if (c == u'"' || c == u'\'') {
            auto s = parseQuoted();
            if (!s) return std::nullopt;
            return JsonValue::makeText(std::move(*s));
        }
        return parseWord(closer);
    }

    std::optional<JsonValue> parseObject(int depth) {
        ++pos_;  // '{'
        JsonValue obj = JsonValue::makeObject();
        skipSpace();
        // At the end of the text peek gives a null character, so this falls into the loop, which
        // fails on atEnd.
        if (peek() == u'}') { ++pos_; return obj; }
        while (true) {
            skipSpace();
            if (atEnd()) return std::nullopt;
            QString key;
            if (peek() == u'"' || peek() == u'\'') {
                auto k = parseQuoted();
                if (!k) return std::nullopt;
                key = std::move(*k);
            } else {
                const qsizetype start = pos_;
                while (!atEnd() && peek() != u':' && peek() != u',' && peek() != u'}') ++pos_;
                key = s_.mid(start, pos_ - start).trimmed();
                if (key.isEmpty()) return std::nullopt;
            }
            skipSpace();
            if (peek() != u':') return std::nullopt;
            ++pos_;
            auto v = parseValue(depth + 1, QChar(u'}'));
            if (!v) return std::nullopt;
            // A repeated key replaces the earlier value in place and keeps its position.
            obj.set(key, std::move(*v));
            skipSpace();
            if (peek() == u',') {
                ++pos_;
                skipSpace();
                if (peek() == u'}') { ++pos_; return obj; }  // trailing comma tolerated
                continue;
            }
            if (peek() == u'}') { ++pos_; return obj; }
            return std::nullopt;
        }
    }

    std::optional<JsonValue> parseArray(int depth) {
        ++pos_;  // '['
        JsonValue arr = JsonValue::makeArray();
        skipSpace();
        if (peek() == u']') { ++pos_; return arr; }
        while (true) {
            auto v = parseValue(depth + 1, QChar(u']'));
            if (!v) return std::nullopt;
            arr.append(std::move(*v));
            skipSpace();
            // Unlike objects, arrays reject a trailing comma: in "[1,]" the next value is an empty
            // word, which fails.
            if (peek() == u',') { ++pos_; continue; }
            if (peek() == u']') { ++pos_; return arr; }
            return std::nullopt;
        }
    }
};

}  // namespace

std::optional<JsonValue> parseLenientJson(const QString& text) {
    Parser p(text);
    return p.parseDocument();
}

}  // namespace zindo::common
