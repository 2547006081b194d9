// Procedures (Sub, Function, Property Get/Let/Set) and classes.
#include "vbscript/error.h"
#include "vbscript/parser.h"

namespace zindo::vbscript {

// Reads an optional parenthesized parameter list into proc.params, and both a missing "(" and "()"
// leave the list empty. byVal is set only when ByVal is written, and an explicit ByRef is read and
// dropped. A "()" after a name marks an array parameter. A missing ")" is error 1006.
void Parser::parseParams(Proc& proc) {
    if (!accept(Tok::LParen)) return;
    if (accept(Tok::RParen)) return;
    do {
        Param p;
        if (acceptKw(Kw::ByVal)) p.byVal = true;
        else acceptKw(Kw::ByRef);
        p.name = expectName();
        if (accept(Tok::LParen)) {
            expect(Tok::RParen, 1006);
            p.isArray = true;
        }
        proc.params.push_back(std::move(p));
    } while (accept(Tok::Comma));
    expect(Tok::RParen, 1006);
}

// Reads a Sub, Function or Property Get/Let/Set up to its End line. tok_ must be on the Sub,
// Function or Property keyword.
std::unique_ptr<Proc> Parser::parseProc(bool isPublic, bool isDefault) {
    auto proc = std::make_unique<Proc>();
    proc->isPublic = isPublic;
    proc->isDefault = isDefault;
    proc->line = tok_.line;
    const Kw kind = take().kw;
    // The closing keyword is the opening one, so "Property Let" ends at "End Property" and not at
    // "End Let".
    Kw endKw = kind;
    if (kind == Kw::Sub) {
        proc->kind = ProcKind::Sub;
    } else if (kind == Kw::Function) {
        proc->kind = ProcKind::Function;
    } else {
        if (acceptKw(Kw::Get)) proc->kind = ProcKind::PropGet;
        else if (acceptKw(Kw::Let)) proc->kind = ProcKind::PropLet;
        else if (acceptKw(Kw::Set)) proc->kind = ProcKind::PropSet;
        else fail(1002);
    }
    // The identifier is checked before expectName so that displayName keeps the spelling as
    // written, while name holds the lowered form used for lookup.
    if (tok_.type != Tok::Ident) fail(1010);
    proc->displayName = std::string(tok_.text);
    proc->name = expectName();
    parseParams(*proc);
    // The outer inProc_ and consts_ are saved and then restored after the body, so a procedure
    // read from inside a global block leaves the global state as it was. Consts declared in the
    // body collect into the local block and are prepended, so they stand at the start of the body.
    const bool outer = inProc_;
    Block consts;
    Block* const outerConsts = consts_;
    inProc_ = true;
    consts_ = &consts;
    proc->body = parseBlock();
    inProc_ = outer;
    consts_ = outerConsts;
    prepend(proc->body, consts);
    expectEnd(endKw);
    return proc;
}

// Reads "Class name" and its members up to "End Class". A member without Public or Private is
// public. Only Sub, Function, Property and field declarations are allowed.
std::unique_ptr<ClassDef> Parser::parseClass() {
    take();
    auto cls = std::make_unique<ClassDef>();
    if (tok_.type != Tok::Ident) fail(1010);
    cls->displayName = std::string(tok_.text);
    cls->name = expectName();
    endStatement();
    for (skipNewlines(); !isKw(Kw::End); skipNewlines()) {
        // End of input before "End Class" is error 1012.
        if (tok_.type == Tok::End) fail(1012);
        bool isPublic = true, isDefault = false;
        if (isKw(Kw::Public) || isKw(Kw::Private)) {
            isPublic = take().kw == Kw::Public;
            if (isPublic && acceptKw(Kw::Default)) isDefault = true;
        } else if (!isKw(Kw::Dim) && !isKw(Kw::Sub) && !isKw(Kw::Function) && !isKw(Kw::Property)) {
            // A line that starts with neither a modifier nor a member keyword is error 1024.
            fail(1024);
        }
        if (isKw(Kw::Sub) || isKw(Kw::Function) || isKw(Kw::Property)) {
            auto proc = parseProc(isPublic, isDefault);
            proc->owner = cls.get();
            cls->procs.push_back(std::move(proc));
        } else {
            // A field list may follow Dim or just a modifier, as in "Private a, b(3)". Each name
            // in the list takes the same visibility.
            acceptKw(Kw::Dim);
            do {
                FieldDecl f;
                f.isPublic = isPublic;
                f.name = expectName();
                if (accept(Tok::LParen)) {
                    f.isArray = true;
                    // "a()" declares an array with no bounds. Otherwise each bound is a full
                    // expression, so "a(n + 1, 2)" keeps both.
                    if (!accept(Tok::RParen)) {
                        do f.bounds.push_back(parseExpr());
                        while (accept(Tok::Comma));
                        expect(Tok::RParen, 1006);
                    }
                }
                cls->fields.push_back(std::move(f));
            } while (accept(Tok::Comma));
        }
        endStatement();
    }
    expectEnd(Kw::Class);
    return cls;
}

}  // namespace zindo::vbscript
