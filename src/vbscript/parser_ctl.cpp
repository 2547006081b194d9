// Declarations and control statements: Dim, ReDim, Const, If, Select Case, For, Do, While.
#include "vbscript/error.h"
#include "vbscript/parser.h"

namespace zindo::vbscript {

// Every statement takes its line and column from the token that began it.
std::unique_ptr<Stmt> Parser::newStmt(SK kind, const Token& at) {
    auto s = std::make_unique<Stmt>();
    s->kind = kind;
    s->line = at.line;
    s->column = at.column;
    return s;
}

std::unique_ptr<Stmt> Parser::parseDim(const Token& start, Program* top) {
    auto s = newStmt(SK::Dim, start);
    // Each name may be followed by parentheses. "Dim a()" makes an array item with no bounds, and
    // "Dim b(3, 4)" keeps the two bound expressions unevaluated.
    do {
        DimItem item;
        item.line = tok_.line;
        item.column = tok_.column;
        item.name = expectName();
        if (accept(Tok::LParen)) {
            item.isArray = true;
            if (!accept(Tok::RParen)) {
                do item.bounds.push_back(parseExpr());
                while (accept(Tok::Comma));
                expect(Tok::RParen, 1006);
            }
        }
        s->dims.push_back(std::move(item));
    } while (accept(Tok::Comma));
    // When top is given, each name is also added to the program's globals with only its name and
    // position, not its bounds.
    if (top) {
        for (const DimItem& d : s->dims) {
            DimItem g;
            g.name = d.name;
            g.line = d.line;
            g.column = d.column;
            top->globals.push_back(std::move(g));
        }
    }
    return s;
}

std::unique_ptr<Stmt> Parser::parseReDim(const Token& start) {
    auto s = newStmt(SK::ReDim, start);
    s->preserve = acceptKw(Kw::Preserve);
    do {
        DimItem item;
        item.line = tok_.line;
        item.column = tok_.column;
        // A ReDim target must parse as a call with arguments, so "ReDim a(5)" and "ReDim
        // o.items(2)" pass while "ReDim a" raises error 1002. The arguments become the new bounds.
        ExprPtr e = parsePostfix();
        if (e->kind != EK::Call || !e->target || e->args.empty()) fail(1002);
        // The name is left empty when the target is not a plain identifier, for example a member
        // access; target keeps the expression in both cases.
        item.name = e->target->kind == EK::Ident ? e->target->name : std::string();
        item.bounds = std::move(e->args);
        item.target = std::move(e->target);
        s->dims.push_back(std::move(item));
    } while (accept(Tok::Comma));
    return s;
}

std::unique_ptr<Stmt> Parser::hoistConst(const Token& start) {
    // A constant exists throughout its procedure or program, whichever line or block declares
    // it ("If False Then Const a = 1" still declares a): its declaration moves to the start.
    std::unique_ptr<Stmt> c = parseConst(start);
    // With no collector set, the Const statement stays in place. Otherwise it joins consts_, and a
    // Nop keeps its position in the block.
    if (!consts_) return c;
    consts_->push_back(std::move(c));
    return newStmt(SK::Nop, start);
}

void Parser::prepend(Block& body, Block& front) {
    // All of front's statements move, in their order, to the start of body, and front is left
    // empty.
    body.insert(body.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
    front.clear();
}

std::unique_ptr<Stmt> Parser::parseConst(const Token& start) {
    auto s = newStmt(SK::Const, start);
    // Each name needs "=" (error 1011 otherwise) and an expression, so "Const a = 1, b = 2" gives
    // two items.
    do {
        DimItem item;
        item.line = tok_.line;
        item.column = tok_.column;
        item.name = expectName();
        expect(Tok::Assign, 1011);
        item.value = parseExpr();
        s->dims.push_back(std::move(item));
    } while (accept(Tok::Comma));
    return s;
}

std::unique_ptr<Stmt> Parser::parseIf(const Token& start) {
    // enter and leave bracket the If so that nesting counts toward the cap; both return paths call
    // leave.
    enter();
    auto s = newStmt(SK::If, start);
    s->conds.push_back(parseExpr());
    expectKw(Kw::Then);
    bool colonAfterThen = false;
    while (accept(Tok::Colon)) colonAfterThen = true;
    // Only colons between Then and the line end set the flag. colonThenOpensBlock_ then decides
    // whether that line is read as an empty one-line If or as the start of a block.
    if (colonAfterThen && (tok_.type == Tok::Newline || tok_.type == Tok::End)) sawColonThenAtEnd_ = true;
    // "If c Then :" ending its line: see parseProgram.
    const bool emptyOneLine = colonAfterThen && !colonThenOpensBlock_;
    // Anything other than a line end or End after Then selects the one-line form, while "If c
    // Then" followed by a newline opens a block.
    if (emptyOneLine || (tok_.type != Tok::Newline && tok_.type != Tok::End && !isKw(Kw::End))) {
        // One line: "If c Then a : b Else c : d", with an optional "End If"; colons may stand
        // anywhere between the parts ("If c Then: a: Else: b", "If c Then a :: b").
        Block then, otherwise;
        Block* part = &then;
        for (;;) {
            if (accept(Tok::Colon)) continue;
            if (tok_.type == Tok::Newline || tok_.type == Tok::End) break;
            if (isKw(Kw::End)) {
                take();
                expectKw(Kw::If);
                break;
            }
            // Else switches to the second branch only once per line.
            if (part == &then && acceptKw(Kw::Else)) {
                part = &otherwise;
                continue;
            }
            part->push_back(parseSimple(tok_));
            // Error 1025 is raised when a statement is not followed by what atStatementEnd
            // accepts.
            if (!atStatementEnd()) fail(1025);
        }
        // The one-line form always yields exactly two blocks, and the second is empty when there
        // was no Else.
        s->blocks.push_back(std::move(then));
        s->blocks.push_back(std::move(otherwise));
        leave();
        return s;
    }
    // In the block form, blocks[0] is the Then body. Each ElseIf adds one condition and one block,
    // and Else adds a final block with no condition, so blocks can outnumber conds by one.
    s->blocks.push_back(parseBlock());
    for (;;) {
        if (acceptKw(Kw::ElseIf)) {
            s->conds.push_back(parseExpr());
            expectKw(Kw::Then);
            s->blocks.push_back(parseBlock());
        } else if (acceptKw(Kw::Else)) {
            s->blocks.push_back(parseBlock());
            expectEnd(Kw::If);
            break;
        } else {
            expectEnd(Kw::If);
            break;
        }
    }
    leave();
    return s;
}

CaseItem Parser::parseCaseItem() {
    CaseItem item;
    // Is must be followed by one of the six comparison tokens, or error 1002 is raised. "Case Is
    // >= 10" stores Ge and the expression 10.
    if (acceptKw(Kw::Is)) {
        item.kind = CaseItem::Is;
        const Tok t = tok_.type;
        switch (t) {
        case Tok::Assign: item.op = BinOp::Eq; break;
        case Tok::Ne: item.op = BinOp::Ne; break;
        case Tok::Lt: item.op = BinOp::Lt; break;
        case Tok::Le: item.op = BinOp::Le; break;
        case Tok::Gt: item.op = BinOp::Gt; break;
        case Tok::Ge: item.op = BinOp::Ge; break;
        default: fail(1002);
        }
        take();
        item.a = parseExpr();
        return item;
    }
    item.a = parseExpr();
    // "Case 1 To 5" stores both ends, in a and b; without To the item is a single value.
    if (acceptKw(Kw::To)) {
        item.kind = CaseItem::Range;
        item.b = parseExpr();
    }
    return item;
}

std::unique_ptr<Stmt> Parser::parseSelect(const Token& start) {
    auto s = newStmt(SK::Select, start);
    expectKw(Kw::Case);
    s->a = parseExpr();
    // Blank lines may sit between the selector and the first Case. Any other statement there ends
    // the loop and fails at expectEnd(Kw::Select).
    endStatement();
    skipNewlines();
    while (acceptKw(Kw::Case)) {
        CaseClause clause;
        if (acceptKw(Kw::Else)) {
            // Case Else has no items and is marked only by isElse.
            clause.isElse = true;
        } else {
            do clause.items.push_back(parseCaseItem());
            while (accept(Tok::Comma));
        }
        clause.body = parseBlock();
        s->cases.push_back(std::move(clause));
    }
    expectEnd(Kw::Select);
    return s;
}

std::unique_ptr<Stmt> Parser::parseFor(const Token& start) {
    if (acceptKw(Kw::Each)) {
        auto s = newStmt(SK::ForEach, start);
        // The loop variable must be a single name taken through expectName.
        s->a = makeExpr(EK::Ident, tok_);
        s->a->name = expectName();
        expectKw(Kw::In);
        s->b = parseExpr();
        s->blocks.push_back(parseBlock());
        expectKw(Kw::Next);
        // An optional name after Next is consumed without checking that it matches the loop
        // variable. A keyword there is left for the following statement.
        if (tok_.type == Tok::Ident && tok_.kw == Kw::None) take();
        return s;
    }
    auto s = newStmt(SK::For, start);
    s->a = makeExpr(EK::Ident, tok_);
    s->a->name = expectName();
    expect(Tok::Assign, 1011);
    s->b = parseExpr();
    expectKw(Kw::To);
    s->c = parseExpr();
    // Step is optional, and d stays null when it is omitted.
    if (acceptKw(Kw::Step)) s->d = parseExpr();
    s->blocks.push_back(parseBlock());
    expectKw(Kw::Next);
    if (tok_.type == Tok::Ident && tok_.kw == Kw::None) take();
    return s;
}

std::unique_ptr<Stmt> Parser::parseDo(const Token& start) {
    auto s = newStmt(SK::Do, start);
    // While or Until right after Do makes a pre-test loop. Only a loop still Forever may take a
    // condition after Loop, so at most one condition is read, and a loop with neither keeps
    // Forever and a null a.
    if (isKw(Kw::While) || isKw(Kw::Until)) {
        s->loop = take().kw == Kw::While ? LoopKind::PreWhile : LoopKind::PreUntil;
        s->a = parseExpr();
    }
    s->blocks.push_back(parseBlock());
    expectKw(Kw::Loop);
    if (s->loop == LoopKind::Forever && (isKw(Kw::While) || isKw(Kw::Until))) {
        s->loop = take().kw == Kw::While ? LoopKind::PostWhile : LoopKind::PostUntil;
        s->a = parseExpr();
    }
    return s;
}

std::unique_ptr<Stmt> Parser::parseWhile(const Token& start) {
    auto s = newStmt(SK::While, start);
    // While ... Wend takes only a pre-test condition and must close with Wend.
    s->a = parseExpr();
    s->blocks.push_back(parseBlock());
    expectKw(Kw::Wend);
    return s;
}

}  // namespace zindo::vbscript
