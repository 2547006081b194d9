// Parses script text into a Program (statements, procedures, classes) and reports the first
// syntax error with its line and column as ScriptError. Nesting is capped so hostile input
// cannot exhaust the stack. One thread.
#pragma once

#include <memory>
#include <string_view>

#include "vbscript/ast.h"
#include "vbscript/lexer.h"

namespace zindo::vbscript {

class Parser {
public:
    explicit Parser(std::string_view source);
    std::unique_ptr<Program> parseProgram();
    // A single expression (for Eval).
    ExprPtr parseExpressionOnly();

    static constexpr int kMaxNesting = 96;
    // Deepest expression (evaluation recurses once per level; the left side of an operator
    // chain is walked in a loop and does not count).
    static constexpr int kMaxHeight = 400;

private:
    // parser_stmt.cpp
    std::unique_ptr<Program> parseProgramOnce();
    void parseTopLevel(Program& p);
    bool atStatementEnd() const;
    void endStatement();
    void skipNewlines();
    Block parseBlock();
    std::unique_ptr<Stmt> parseStatement();
    std::unique_ptr<Stmt> parseSimple(const Token& start);
    std::unique_ptr<Stmt> parseDim(const Token& start, Program* top);
    std::unique_ptr<Stmt> parseReDim(const Token& start);
    std::unique_ptr<Stmt> parseConst(const Token& start);
    std::unique_ptr<Stmt> hoistConst(const Token& start);
    static void prepend(Block& body, Block& front);
    static std::unique_ptr<Stmt> newStmt(SK kind, const Token& at);
    std::unique_ptr<Stmt> parseIf(const Token& start);
    std::unique_ptr<Stmt> parseSelect(const Token& start);
    std::unique_ptr<Stmt> parseFor(const Token& start);
    std::unique_ptr<Stmt> parseDo(const Token& start);
    std::unique_ptr<Stmt> parseWhile(const Token& start);
    std::unique_ptr<Stmt> parseExit(const Token& start);
    std::unique_ptr<Stmt> parseWith(const Token& start);
    std::unique_ptr<Stmt> parseOnError(const Token& start);
    std::unique_ptr<Stmt> parseAssignOrCall(const Token& start, bool isSet, bool isCall);
    CaseItem parseCaseItem();
    // parser_decl.cpp
    std::unique_ptr<Proc> parseProc(bool isPublic, bool isDefault);
    std::unique_ptr<ClassDef> parseClass();
    void parseParams(Proc& proc);
    void expectEnd(Kw kw);
    // parser_expr.cpp
    ExprPtr parseExpr();
    ExprPtr parseBinaryLevel(int level);
    bool continuesExpr() const;
    ExprPtr parseUnary();
    ExprPtr parseNot();
    ExprPtr parseSigned();
    ExprPtr parsePower(ExprPtr lhs);
    ExprPtr parsePostfix();
    ExprPtr parsePrimary();
    ExprPtr parseWordPrimary(const Token& t);  // names, Me, New and keyword literals
    void parseArgs(Expr& call);
    ExprPtr makeExpr(EK kind, const Token& at) const;
    // Computes e's height from its children; Out of stack space when it passes kMaxHeight.
    ExprPtr seal(ExprPtr e) const;

    const Token& peek() const { return tok_; }
    Token take();
    bool isKw(Kw kw) const { return tok_.type == Tok::Ident && tok_.kw == kw; }
    bool acceptKw(Kw kw);
    void expectKw(Kw kw);
    bool accept(Tok t);
    void expect(Tok t, int error);
    std::string expectName();
    [[noreturn]] void fail(int number) const;
    void enter();
    void leave() { --depth_; }

    std::string_view source_;
    Lexer lex_;
    Token tok_;
    int depth_ = 0;
    int lastLine_ = 0;
    Program* program_ = nullptr;  // the program being parsed (procedures declared in blocks go there)
    bool inProc_ = false;         // inside a Sub, Function or Property body
    Block* consts_ = nullptr;     // where the constants of the procedure or program being parsed go
    bool sawColonThenAtEnd_ = false;   // an "If c Then :" ended its line
    bool colonThenOpensBlock_ = false; // the second reading: such a line opens a block
    // An operand already parsed that the next expression starts with (see parseAssignOrCall).
    ExprPtr pending_;
};

}  // namespace zindo::vbscript
