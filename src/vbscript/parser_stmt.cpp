// Statements and blocks; the token helpers of the parser.
#include "vbscript/error.h"
#include "vbscript/parser.h"

namespace zindo::vbscript {

// The first token is read at once, so tok_ always holds the lookahead that every helper inspects.
Parser::Parser(std::string_view source) : source_(source), lex_(source) { tok_ = lex_.next(); }

// Hands back the current token and reads the next one. lastLine_ keeps the line of the token just
// consumed.
Token Parser::take() {
    Token t = std::move(tok_);
    lastLine_ = t.line;
    tok_ = lex_.next();
    return t;
}

// Never returns. The error carries the position of the lookahead token, that is, of the token that
// could not be used.
void Parser::fail(int number) const {
    ScriptError e(number, ErrorDescription(number), tok_.line, tok_.column);
    e.source = "VBScript compilation error";
    throw e;
}

// depth_ counts nested blocks and expressions, and each successful enter is paired with a leave.
// Going past kMaxNesting stops the parse with the out-of-stack error instead of letting the
// recursion run on.
void Parser::enter() {
    if (++depth_ > kMaxNesting) fail(kErrOutOfStack);
}

bool Parser::acceptKw(Kw kw) {
    if (!isKw(kw)) return false;
    take();
    return true;
}

void Parser::expectKw(Kw kw) {
    // A missing Then is error 1050, a missing End is error 1012, and any other missing keyword is
    // error 1002.
    if (!acceptKw(kw)) fail(kw == Kw::Then ? 1050 : kw == Kw::End ? 1012 : 1002);
}

bool Parser::accept(Tok t) {
    if (tok_.type != t) return false;
    take();
    return true;
}

void Parser::expect(Tok t, int error) {
    if (!accept(t)) fail(error);
}

// Names are lowered, so later lookups ignore case.
std::string Parser::expectName() {
    if (tok_.type != Tok::Ident) fail(1010);
    return LowerName(take().text);
}

// A statement also ends at "Else" and at "End" on the same line: "If a Then b Else c",
// "Sub S: b End Sub", "If a Then b End If".
bool Parser::atStatementEnd() const {
    return tok_.type == Tok::Newline || tok_.type == Tok::Colon || tok_.type == Tok::End || isKw(Kw::Else) ||
           isKw(Kw::End);
}

// Consumes exactly one Newline or Colon. At Else, End or end of input it consumes nothing and
// leaves that token for the enclosing construct, as in "If a Then b Else c".
void Parser::endStatement() {
    if (tok_.type == Tok::Newline || tok_.type == Tok::Colon) take();
    else if (!atStatementEnd()) fail(1025);
}

void Parser::skipNewlines() {
    while (tok_.type == Tok::Newline || tok_.type == Tok::Colon) take();
}

std::unique_ptr<Program> Parser::parseProgram() {
    try {
        return parseProgramOnce();
    } catch (const ScriptError& first) {
        // "If c Then :" ending its line is read as a one-line If that does nothing, as the
        // Windows engine reads it. A script that only parses when such a line opens a block
        // (closed by an End If further down) is read that way instead: two readings at most.
        if (!sawColonThenAtEnd_ || colonThenOpensBlock_) throw;
        // The second reading uses a fresh parser over the same source, so nothing from the failed
        // attempt carries over. The flag is set before parsing starts.
        Parser second(source_);
        second.colonThenOpensBlock_ = true;
        try {
            return second.parseProgramOnce();
        } catch (const ScriptError&) {
            // If the block reading fails as well, the error of the first reading is the one
            // reported.
            throw first;
        }
    }
}

// program_ lets Sub, Function and Dim statements met in nested global blocks reach the program.
// Top-level Consts gather in a local block that is put at the front of the body. consts_ is
// cleared before it goes out of scope.
std::unique_ptr<Program> Parser::parseProgramOnce() {
    auto p = std::make_unique<Program>();
    program_ = p.get();
    Block consts;
    consts_ = &consts;
    parseTopLevel(*p);
    consts_ = nullptr;
    prepend(p->body, consts);
    // The lookahead is the end-of-input token here, so lines is the line on which the source ends.
    p->lines = tok_.line;
    return p;
}

// Accepts a single expression with only newlines around it. Anything left after the expression is
// error 1025.
ExprPtr Parser::parseExpressionOnly() {
    skipNewlines();
    ExprPtr e = parseExpr();
    skipNewlines();
    if (tok_.type != Tok::End) fail(1025);
    return e;
}

// Handles the declarations allowed only at the top level, and passes any other line to
// parseStatement.
void Parser::parseTopLevel(Program& p) {
    for (skipNewlines(); tok_.type != Tok::End; skipNewlines()) {
        const Token start = tok_;
        bool isPublic = true, isDefault = false, modifier = false;
        if (isKw(Kw::Option)) {
            take();
            expectKw(Kw::Explicit);
            p.optionExplicit = true;
            endStatement();
            // "Option Explicit" is recorded on the program and produces no statement.
            continue;
        }
        if (isKw(Kw::Public) || isKw(Kw::Private)) {
            isPublic = take().kw == Kw::Public;
            modifier = true;
            if (isPublic && acceptKw(Kw::Default)) isDefault = true;
        }
        if (isKw(Kw::Sub) || isKw(Kw::Function) || isKw(Kw::Property)) {
            p.procs.push_back(parseProc(isPublic, isDefault));
        } else if (isKw(Kw::Class)) {
            p.classes.push_back(parseClass());
        } else if (modifier && isKw(Kw::Const)) {
            // A Const with a modifier ("Public Const X = 1") is hoisted, with the Const token
            // passed along as its start.
            p.body.push_back(hoistConst(take()));
        } else if (modifier || isKw(Kw::Dim)) {
            // A modifier with no keyword after it ("Public x") declares variables just as Dim
            // does. The declaration is given the program, so the names are global.
            if (!modifier) take();
            p.body.push_back(parseDim(start, &p));
        } else {
            p.body.push_back(parseStatement());
            // parseStatement has already ended its statement, so the endStatement below is
            // skipped.
            continue;
        }
        endStatement();
    }
}

// Reads statements until end of input or a keyword that closes or divides a block: End, Else,
// ElseIf, Case, Loop, Next or Wend. That keyword is left for the caller to match.
Block Parser::parseBlock() {
    enter();
    Block block;
    for (skipNewlines();; skipNewlines()) {
        if (tok_.type == Tok::End) break;
        if (tok_.type == Tok::Ident) {
            const Kw k = tok_.kw;
            if (k == Kw::End || k == Kw::Else || k == Kw::ElseIf || k == Kw::Case || k == Kw::Loop ||
                k == Kw::Next || k == Kw::Wend) break;
            // A Sub or Function inside a block of global code is declared like one at the top:
            // it exists from the start, whether or not the block runs.
            if ((k == Kw::Sub || k == Kw::Function) && !inProc_ && program_) {
                // The procedure is added to the program and not to the block. This happens only
                // when program_ is set and no procedure is being read.
                program_->procs.push_back(parseProc(true, false));
                endStatement();
                continue;
            }
        }
        block.push_back(parseStatement());
    }
    leave();
    return block;
}

std::unique_ptr<Stmt> Parser::parseStatement() {
    const Token start = tok_;
    std::unique_ptr<Stmt> s = parseSimple(start);
    // An If statement whose blocks are empty is not followed here by an endStatement.
    if (s->kind != SK::If || !s->blocks.empty()) endStatement();
    return s;
}

std::unique_ptr<Stmt> Parser::parseSimple(const Token& start) {
    // A statement that begins with "." refers to a member of the With object.
    if (start.type == Tok::Dot) return parseAssignOrCall(start, false, false);
    if (start.type != Tok::Ident) fail(1024);
    switch (start.kw) {
    // A Dim in a block of global code ("For ... Dim a(3) ... Next") declares a global.
    case Kw::Dim: take(); return parseDim(start, inProc_ ? nullptr : program_);
    case Kw::ReDim: take(); return parseReDim(start);
    // The Const keyword has been consumed, and hoistConst gets its token as the position of the
    // statement.
    case Kw::Const: take(); return hoistConst(start);
    case Kw::If: take(); return parseIf(start);
    case Kw::Select: take(); return parseSelect(start);
    case Kw::For: take(); return parseFor(start);
    case Kw::Do: take(); return parseDo(start);
    case Kw::While: take(); return parseWhile(start);
    case Kw::Exit: take(); return parseExit(start);
    case Kw::With: take(); return parseWith(start);
    case Kw::On: take(); return parseOnError(start);
    case Kw::Set: take(); return parseAssignOrCall(start, true, false);
    case Kw::Let: take(); return parseAssignOrCall(start, false, false);
    case Kw::Call: take(); return parseAssignOrCall(start, false, true);
    case Kw::Erase: {
        take();
        auto s = newStmt(SK::Erase, start);
        do {
            s->dims.emplace_back();
            s->dims.back().target = parsePostfix();
        } while (accept(Tok::Comma));
        return s;
    }
    case Kw::Stop:
        // A breakpoint for a debugger; with none attached it does nothing.
        take();
        return newStmt(SK::Nop, start);
    // These keywords may also stand as names, so a statement that starts with one is an assignment
    // or a call.
    case Kw::Me: case Kw::None: case Kw::Error: case Kw::Explicit: case Kw::Get: case Kw::Step:
    case Kw::Preserve: case Kw::Default: case Kw::Property:
        return parseAssignOrCall(start, false, false);
    default: fail(1024);
    }
}

// Reads the target and then decides between three forms: "x = e" and "Set x = e" give an Assign or
// Set statement, and anything else gives a Call. After Call, "=" is never taken as an assignment.
// "Set" without "=" is error 1011.
std::unique_ptr<Stmt> Parser::parseAssignOrCall(const Token& start, bool isSet, bool isCall) {
    auto s = std::make_unique<Stmt>();
    s->line = start.line;
    s->column = start.column;
    ExprPtr target = parsePostfix();
    if (!isCall && accept(Tok::Assign)) {
        s->kind = isSet ? SK::Set : SK::Assign;
        s->a = std::move(target);
        s->b = parseExpr();
        return s;
    }
    if (isSet) fail(1011);
    s->kind = SK::Call;
    // When the target ends the statement, a bare name becomes a call with no arguments. "Foo(x)"
    // gets its argument wrapped in Paren, so x goes by value. "Foo(a, b)" without Call is error
    // 1044. "Call Foo(x)" keeps x unwrapped.
    if (isCall || atStatementEnd()) {
        if (target->kind != EK::Call) {
            auto call = makeExpr(EK::Call, start);
            call->target = std::move(target);
            target = std::move(call);
        } else if (!isCall && target->args.size() == 1 && target->target->kind != EK::Call) {
            // "name(x)" as a statement: the parentheses belong to the argument (by value).
            auto paren = makeExpr(EK::Paren, start);
            paren->target = std::move(target->args[0]);
            target->args[0] = std::move(paren);
        } else if (!isCall && target->args.size() > 1) {
            fail(1044);
        }
        s->a = std::move(target);
        return s;
    }
    // "name arg, arg": arguments without parentheses. "name (x), y" passes x by value.
    auto call = makeExpr(EK::Call, start);
    // In "Foo (x) * 2, y" the sealed Paren(x) is parked in pending_. parsePostfix and parseUnary
    // take it as the first operand, so parseExpr goes on with "* 2". Foo itself becomes the
    // callee.
    if (!isCall && target->kind == EK::Call && target->args.size() == 1 && target->target->kind != EK::Call &&
        continuesExpr()) {
        // "name (x) * 2, y": the parentheses open the first argument, which goes on.
        auto paren = std::make_unique<Expr>();
        paren->kind = EK::Paren;
        paren->line = target->line;
        paren->column = target->column;
        paren->target = std::move(target->args[0]);
        pending_ = seal(std::move(paren));
        call->target = std::move(target->target);
        call->args.push_back(parseExpr());
        if (!accept(Tok::Comma)) {
            s->a = std::move(call);
            return s;
        }
    } else if (target->kind == EK::Call && target->args.size() == 1 && tok_.type == Tok::Comma) {
        auto paren = makeExpr(EK::Paren, start);
        paren->target = std::move(target->args[0]);
        call->target = std::move(target->target);
        call->args.push_back(std::move(paren));
        take();
    } else {
        call->target = std::move(target);
    }
    for (;;) {
        // A comma at the start of an argument gives a Missing argument, as in "Foo a, , b".
        if (tok_.type == Tok::Comma) call->args.push_back(makeExpr(EK::Missing, tok_));
        else call->args.push_back(parseExpr());
        if (!accept(Tok::Comma)) break;
    }
    s->a = std::move(call);
    return s;
}

// "Exit Sub", "Exit Function" and "Exit Property" all give ExitKind::Proc. The word is not
// compared with the kind of the enclosing procedure. Any other word after Exit is error 1002.
std::unique_ptr<Stmt> Parser::parseExit(const Token& start) {
    auto s = newStmt(SK::Exit, start);
    if (acceptKw(Kw::Do)) s->exit = ExitKind::Do;
    else if (acceptKw(Kw::For)) s->exit = ExitKind::For;
    else if (acceptKw(Kw::Sub) || acceptKw(Kw::Function) || acceptKw(Kw::Property)) s->exit = ExitKind::Proc;
    else fail(1002);
    return s;
}

// Only "On Error Resume Next" and "On Error GoTo 0" are accepted. "Next" is compared by its
// lowered text, and any other GoTo target is error 1002.
std::unique_ptr<Stmt> Parser::parseOnError(const Token& start) {
    auto s = std::make_unique<Stmt>();
    s->line = start.line;
    s->column = start.column;
    expectKw(Kw::Error);
    if (acceptKw(Kw::Resume)) {
        if (tok_.type != Tok::Ident || LowerName(tok_.text) != "next") fail(1002);
        take();
        s->kind = SK::OnErrorResume;
    } else {
        expectKw(Kw::GoTo);
        if (tok_.type != Tok::Integer || tok_.number != 0) fail(1002);
        take();
        s->kind = SK::OnErrorGoto0;
    }
    return s;
}

// The With object is one expression. The block after it runs up to "End With".
std::unique_ptr<Stmt> Parser::parseWith(const Token& start) {
    auto s = newStmt(SK::With, start);
    s->a = parseExpr();
    s->blocks.push_back(parseBlock());
    expectEnd(Kw::With);
    return s;
}

// Both End and the given keyword must follow, and either one missing is error 1012.
void Parser::expectEnd(Kw kw) {
    if (!acceptKw(Kw::End)) fail(1012);
    if (!acceptKw(kw)) fail(1012);
}

}  // namespace zindo::vbscript
