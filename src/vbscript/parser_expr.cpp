// Expressions: the precedence ladder (Imp lowest, ^ highest), calls, members and literals.
#include "vbscript/error.h"
#include "vbscript/parser.h"

#include <algorithm>

namespace zindo::vbscript {

namespace {

struct Level {
    Tok tok;
    Kw kw;
    BinOp op;
};

// Binary operators from the loosest to the tightest; Not and unary minus sit between levels.
const std::vector<std::vector<Level>>& levels() {
    static const std::vector<std::vector<Level>> table = {
        {{Tok::Ident, Kw::Imp, BinOp::Imp}},
        {{Tok::Ident, Kw::Eqv, BinOp::Eqv}},
        {{Tok::Ident, Kw::Xor, BinOp::Xor}},
        {{Tok::Ident, Kw::Or, BinOp::Or}},
        {{Tok::Ident, Kw::And, BinOp::And}},
        {},  // Not
        {{Tok::Assign, Kw::None, BinOp::Eq}, {Tok::Ne, Kw::None, BinOp::Ne}, {Tok::Lt, Kw::None, BinOp::Lt},
         {Tok::Le, Kw::None, BinOp::Le}, {Tok::Gt, Kw::None, BinOp::Gt}, {Tok::Ge, Kw::None, BinOp::Ge},
         {Tok::Ident, Kw::Is, BinOp::Is}},
        {{Tok::Amp, Kw::None, BinOp::Concat}},
        {{Tok::Plus, Kw::None, BinOp::Add}, {Tok::Minus, Kw::None, BinOp::Sub}},
        {{Tok::Ident, Kw::Mod, BinOp::Mod}},
        {{Tok::Backslash, Kw::None, BinOp::IntDiv}},
        {{Tok::Star, Kw::None, BinOp::Mul}, {Tok::Slash, Kw::None, BinOp::Div}},
    };
    return table;
}

constexpr int kNotLevel = 5;

bool Matches(const Token& t, const Level& l) { return t.type == l.tok && (l.tok != Tok::Ident || t.kw == l.kw); }

}  // namespace

ExprPtr Parser::makeExpr(EK kind, const Token& at) const {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = at.line;
    e->column = at.column;
    return e;
}

ExprPtr Parser::seal(ExprPtr e) const {
    int h = 0;
    if (e->target) h = e->target->height;
    if (e->rhs) h = std::max(h, e->rhs->height);
    for (const auto& a : e->args) h = std::max(h, a->height);
    e->height = h + 1;
    // The left operand of an operator that is itself an operator is evaluated in the same loop
    // (see Interpreter::evalBinary): a chain "a + b + c + ..." costs no more than one operator.
    if (e->kind == EK::Binary && e->target->kind == EK::Binary) e->height = std::max(e->target->height, e->rhs->height + 1);
    if (e->height > kMaxHeight) fail(kErrOutOfStack);
    return e;
}

ExprPtr Parser::parseExpr() {
    enter();
    ExprPtr e = parseBinaryLevel(0);
    leave();
    return e;
}

ExprPtr Parser::parseBinaryLevel(int level) {
    const auto& table = levels();
    if (level >= static_cast<int>(table.size())) return parseUnary();
    if (level == kNotLevel) return !pending_ && isKw(Kw::Not) ? parseNot() : parseBinaryLevel(level + 1);
    ExprPtr lhs = parseBinaryLevel(level + 1);
    for (;;) {
        const Level* found = nullptr;
        for (const Level& l : table[level]) {
            if (Matches(tok_, l)) found = &l;
        }
        if (!found) return lhs;
        const Token at = take();
        auto e = makeExpr(EK::Binary, at);
        e->op = found->op;
        e->target = std::move(lhs);
        e->rhs = parseBinaryLevel(level + 1);
        lhs = seal(std::move(e));
    }
}

// "Not x": its operand reaches down to the comparisons ("Not a = b" is "Not (a = b)").
ExprPtr Parser::parseNot() {
    const Token at = take();
    enter();
    auto e = makeExpr(EK::Unary, at);
    e->negate = false;
    e->target = parseBinaryLevel(kNotLevel);
    leave();
    return seal(std::move(e));
}

// The next token is a binary operator other than "=" (which after a call statement's first
// operand makes an assignment), so an operand just parsed goes on into an expression.
bool Parser::continuesExpr() const {
    if (tok_.type == Tok::Caret) return true;
    if (tok_.type == Tok::Assign) return false;
    for (const auto& level : levels())
        for (const Level& l : level)
            if (Matches(tok_, l)) return true;
    return false;
}

ExprPtr Parser::parseUnary() {
    if (pending_) return parsePower(parsePostfix());
    // "a <> Not b": Not may also stand where an operand is expected.
    if (isKw(Kw::Not)) return parseNot();
    return parsePower(parseSigned());
}

// A sign binds tighter than "^": "-3 ^ 2" is (-3) ^ 2, which is 9.
ExprPtr Parser::parseSigned() {
    if (tok_.type != Tok::Minus && tok_.type != Tok::Plus) return parsePostfix();
    const Token at = take();
    enter();
    ExprPtr operand = parseSigned();
    leave();
    if (at.type == Tok::Plus) return operand;
    auto e = makeExpr(EK::Unary, at);
    e->target = std::move(operand);
    return seal(std::move(e));
}

// "^" chains from the left; a sign may follow the operator ("2 ^ -1").
ExprPtr Parser::parsePower(ExprPtr lhs) {
    while (tok_.type == Tok::Caret) {
        const Token at = take();
        auto e = makeExpr(EK::Binary, at);
        e->op = BinOp::Pow;
        e->target = std::move(lhs);
        e->rhs = parseSigned();
        lhs = seal(std::move(e));
    }
    return lhs;
}

void Parser::parseArgs(Expr& call) {
    expect(Tok::LParen, 1005);
    if (accept(Tok::RParen)) return;
    for (;;) {
        if (tok_.type == Tok::Comma || tok_.type == Tok::RParen) call.args.push_back(makeExpr(EK::Missing, tok_));
        else call.args.push_back(parseExpr());
        if (accept(Tok::RParen)) return;
        expect(Tok::Comma, 1006);
    }
}

ExprPtr Parser::parsePostfix() {
    ExprPtr e = pending_ ? std::move(pending_) : parsePrimary();
    for (;;) {
        if (tok_.type == Tok::Dot && !tok_.spaceBefore) {
            const Token at = take();
            auto m = makeExpr(EK::Member, at);
            if (tok_.type != Tok::Ident) fail(1010);
            m->name = LowerName(take().text);
            m->target = std::move(e);
            e = seal(std::move(m));
        } else if (tok_.type == Tok::LParen && e->kind != EK::Literal) {
            // "(name)(x)" and "((name))(x)" are "name(x)"; "(New C)(x)" calls the default member
            // of the value.
            const Expr* inner = e.get();
            while (inner->kind == EK::Paren) inner = inner->target.get();
            if (inner != e.get() && inner->kind == EK::Ident) {
                while (e->kind == EK::Paren) e = std::move(e->target);
            }
            auto c = makeExpr(EK::Call, tok_);
            c->target = std::move(e);
            enter();
            parseArgs(*c);
            leave();
            e = seal(std::move(c));
        } else {
            return e;
        }
    }
}

ExprPtr Parser::parsePrimary() {
    const Token t = tok_;
    switch (t.type) {
    case Tok::Integer: case Tok::Double: {
        take();
        auto e = makeExpr(EK::Literal, t);
        // A literal is an Integer when its value fits, whatever its spelling: "&H10&" is an
        // Integer, "&HFFFF&" (65535) a Long.
        e->literal = t.type == Tok::Integer ? Value::number(static_cast<int64_t>(t.number)) : Value::dbl(t.number);
        e->numericLiteral = true;
        return e;
    }
    case Tok::String: {
        take();
        auto e = makeExpr(EK::Literal, t);
        e->literal = Value::str(t.str);
        return e;
    }
    case Tok::Date: {
        take();
        auto e = makeExpr(EK::Literal, t);
        e->literal = Value::date(t.number);
        return e;
    }
    case Tok::LParen: {
        take();
        auto e = makeExpr(EK::Paren, t);
        e->target = parseExpr();
        expect(Tok::RParen, 1006);
        return seal(std::move(e));
    }
    case Tok::Dot: {
        // ".Name" inside With: a member of the With object.
        take();
        auto e = makeExpr(EK::Member, t);
        if (tok_.type != Tok::Ident) fail(1010);
        e->name = LowerName(take().text);
        return e;
    }
    case Tok::Ident: return parseWordPrimary(t);
    default: fail(1002);
    }
}

ExprPtr Parser::parseWordPrimary(const Token& t) {
    auto lit = [&](Value v) { take(); auto e = makeExpr(EK::Literal, t); e->literal = std::move(v); return e; };
    switch (t.kw) {
    case Kw::True: return lit(Value::boolean(true));
    case Kw::False: return lit(Value::boolean(false));
    case Kw::Empty: return lit(Value());
    case Kw::Null: return lit(Value::null());
    case Kw::Nothing: return lit(Value::nothing());
    case Kw::Me: take(); return makeExpr(EK::Me, t);
    case Kw::New: {
        take();
        auto e = makeExpr(EK::New, t);
        e->name = expectName();
        return e;
    }
    case Kw::None: case Kw::Error: case Kw::Explicit: case Kw::Get: case Kw::Let: case Kw::Step:
    case Kw::Preserve: case Kw::Default: case Kw::Property: {
        take();
        auto e = makeExpr(EK::Ident, t);
        e->name = LowerName(t.text);
        return e;
    }
    default: fail(1002);
    }
}

}  // namespace zindo::vbscript
