/*
 * Binds each identifier of a parsed program to a frame slot, class field, member call, global
 * entry or built-in, writing the result into the tree's `bind` fields. Resolve first registers
 * classes and procedures in the interpreter's global table, then declares top-level Dim and Const
 * names (or, for Execute inside a procedure, collects the new locals into that procedure). The
 * top-level body is bound before any procedure, and each procedure is bound by resolveProc.
 * resolveProc assigns slots to parameters, Dims, Consts and ReDim-declared names before Binder
 * walks the body, so a name resolves the same way wherever in the body it is declared.
 */
#include "vbscript/resolver.h"

#include "vbscript/interpreter.h"

namespace zindo::vbscript {

namespace {

// Walks one scope's statements and expressions, binding identifiers through name(); proc_ and cls_
// are null at the top level.
class Binder {
public:
    Binder(Interpreter& in, Proc* proc, ClassDef* cls) : in_(in), proc_(proc), cls_(cls) {}

    void block(Block& b) {
        for (auto& s : b) stmt(*s);
    }

    void expr(Expr* e) {
        if (!e) return;
        if (e->kind == EK::Binary && e->target->kind == EK::Binary) {
            // An operator chain: down its left side in a loop, then the right operands from
            // the first up, the order the recursion below would take.
            std::vector<Expr*> spine;
            // The spine ends at the deepest Binary whose left operand is not Binary. For
            // ((a+b)+c)+d the spine is [+d, +c, +b], and the visit order is a, b, c, d without one
            // stack frame per operator.
            for (Expr* p = e; p->kind == EK::Binary; p = p->target.get()) spine.push_back(p);
            expr(spine.back()->target.get());
            for (auto it = spine.rbegin(); it != spine.rend(); ++it) expr((*it)->rhs.get());
            return;
        }
        // Must run before the recursive-call check below, which overrides the binding name() gives
        // the procedure's own name.
        if (e->kind == EK::Ident) e->bind = name(e->name);
        expr(e->target.get());
        // "F(n - 1)" inside Function F is a recursive call, not the result variable.
        if (e->kind == EK::Call && proc_ && e->target->kind == EK::Ident && e->target->name == proc_->name && !e->args.empty()) {
            // With arguments the name is treated as a call. A free procedure is rebound to its
            // global entry, a class method to a member call on Me. Without arguments the target
            // keeps name()'s result-slot binding.
            const int g = in_.globalIndex(proc_->name, false);
            if (g >= 0 && !proc_->owner) e->target->bind = {Binding::Global, g};
            if (proc_->owner) e->target->bind = {Binding::MeMember, 0};
        }
        expr(e->rhs.get());
        for (auto& a : e->args) expr(a.get());
    }

    // Lookup order: the Function/Property Get result name (slot 0), then locals, class fields,
    // class members, existing globals and built-ins. An unknown name then becomes an implicit
    // local inside a procedure, or a new global elsewhere.
    Binding name(const std::string& n) {
        if (proc_) {
            if (n == proc_->name && (proc_->kind == ProcKind::Function || proc_->kind == ProcKind::PropGet)) return {Binding::Local, 0};
            const auto it = proc_->locals.find(n);
            if (it != proc_->locals.end()) return {Binding::Local, it->second};
        }
        if (cls_) {
            const auto f = cls_->fieldIndex.find(n);
            if (f != cls_->fieldIndex.end()) return {Binding::Field, f->second};
            if (cls_->members.count(n)) return {Binding::MeMember, 0};
        }
        const int g = in_.globalIndex(n, false);
        if (g >= 0) return {Binding::Global, g};
        const int b = in_.builtinIndex(n);
        if (b >= 0) return {Binding::Builtin, b};
        if (proc_) {
            // The new slot is recorded in locals, so later uses of the same undeclared name inside
            // this procedure share it.
            const int slot = proc_->slotCount++;
            proc_->locals.emplace(n, slot);
            return {Binding::Implicit, slot};
        }
        // The top level and class-field bounds (proc_ null) create the global on first use.
        return {Binding::Global, in_.globalIndex(n, true)};
    }

    void stmt(Stmt& s) {
        expr(s.a.get());
        expr(s.b.get());
        expr(s.c.get());
        expr(s.d.get());
        for (auto& c : s.conds) expr(c.get());
        for (auto& b : s.blocks) block(b);
        for (auto& d : s.dims) {
            // ReDim and Erase bind their variable through d.target, not through d.name.
            if (!d.name.empty() && s.kind != SK::ReDim && s.kind != SK::Erase) d.bind = name(d.name);
            for (auto& e : d.bounds) expr(e.get());
            expr(d.target.get());
            expr(d.value.get());
            // ReDim of a name nothing declared declares it, as Dim would.
            if (s.kind == SK::ReDim && d.target && d.target->kind == EK::Ident) {
                Binding& b = d.target->bind;
                // Inside a procedure an implicit ReDim target becomes an ordinary local; at the
                // top level the global it names is marked declared.
                if (b.kind == Binding::Implicit) b.kind = Binding::Local;
                else if (b.kind == Binding::Global) in_.global(b.index).declared = true;
            }
        }
        for (auto& c : s.cases) {
            for (auto& item : c.items) {
                expr(item.a.get());
                expr(item.b.get());
            }
            block(c.body);
        }
        // Needs both sides already bound by the expr calls above, since appendsToItself compares
        // bindings.
        if (s.kind == SK::Assign && s.a->kind == EK::Ident) s.selfAppend = appendsToItself(*s.a, *s.b);
        if (s.kind == SK::Call && s.a->kind == EK::Call) s.a->statementCall = true;
    }

    // "x = x & a & b": a chain of & whose first operand is the variable assigned to.
    static bool appendsToItself(const Expr& target, const Expr& value) {
        const Expr* e = &value;
        // For ((x & a) & b) the loop below descends to x. Member calls and built-ins never
        // qualify, only the four storage kinds listed.
        if (e->kind != EK::Binary || e->op != BinOp::Concat) return false;
        while (e->kind == EK::Binary && e->op == BinOp::Concat) e = e->target.get();
        return e->kind == EK::Ident && e->bind.kind == target.bind.kind && e->bind.index == target.bind.index &&
               (target.bind.kind == Binding::Local || target.bind.kind == Binding::Global ||
                target.bind.kind == Binding::Implicit || target.bind.kind == Binding::Field);
    }

private:
    // The interpreter whose global table name() reads and extends.
    Interpreter& in_;
    Proc* proc_;
    ClassDef* cls_;
};

// Dim and Const names of a procedure, wherever they stand in its body.
void collectLocals(Block& b, Proc& p) {
    for (auto& s : b) {
        if (s->kind == SK::Dim || s->kind == SK::Const) {
            for (auto& d : s->dims) {
                if (!p.locals.count(d.name)) p.locals.emplace(d.name, p.slotCount++);
                if (s->kind == SK::Const) {
                    const size_t slot = static_cast<size_t>(p.locals[d.name]);
                    if (p.constSlots.size() <= slot) p.constSlots.resize(slot + 1, false);
                    p.constSlots[slot] = true;
                }
            }
        }
        for (auto& inner : s->blocks) collectLocals(inner, p);
        for (auto& c : s->cases) collectLocals(c.body, p);
    }
}

// Names a procedure's ReDim declares: those no local, field, member or global already is.
void collectReDims(Interpreter& in, Block& b, Proc& p, ClassDef* cls) {
    for (auto& s : b) {
        if (s->kind == SK::ReDim) {
            for (auto& d : s->dims) {
                // Names already having a slot, the procedure's own name, and class fields or
                // members are left to name().
                if (d.name.empty() || p.locals.count(d.name) || d.name == p.name) continue;
                if (cls && (cls->fieldIndex.count(d.name) || cls->members.count(d.name))) continue;
                // An existing global or built-in takes precedence, so ReDim of it does not create
                // a shadowing local.
                if (in.globalIndex(d.name, false) >= 0 || in.builtinIndex(d.name) >= 0) continue;
                p.locals.emplace(d.name, p.slotCount++);
            }
        }
        for (auto& inner : s->blocks) collectReDims(in, inner, p, cls);
        for (auto& c : s->cases) collectReDims(in, c.body, p, cls);
    }
}

void resolveProc(Interpreter& in, Proc& p, ClassDef* cls) {
    // Slot 0 holds the Function or Property Get result. For Function F(a, b) with Dim c, the slots
    // are a=1, b=2, c=3.
    p.slotCount = 1;
    for (const Param& param : p.params) p.locals.emplace(param.name, p.slotCount++);
    collectLocals(p.body, p);
    collectReDims(in, p.body, p, cls);
    Binder(in, &p, cls).block(p.body);
}

void declareClass(ClassDef& cls) {
    // Field indices follow declaration order.
    for (size_t i = 0; i < cls.fields.size(); ++i) cls.fieldIndex.emplace(cls.fields[i].name, static_cast<int>(i));
    for (auto& proc : cls.procs) {
        // Property Let, Set and Get of one name share one member entry; a Sub or Function fills
        // the get slot. If several procedures are marked default, the last one is used.
        auto& m = cls.members[proc->name];
        if (proc->kind == ProcKind::PropLet) m.let = proc.get();
        else if (proc->kind == ProcKind::PropSet) m.set = proc.get();
        else m.get = proc.get();
        if (proc->isDefault) cls.defaultMember = proc.get();
    }
}

}  // namespace

void Resolve(Interpreter& in, Program& program, Proc* scope, ClassDef* cls) {
    for (auto& c : program.classes) {
        declareClass(*c);
        // Classes and procedures are registered before any body is bound, so calls to procedures
        // declared later in the source still resolve to globals.
        GlobalEntry& g = in.global(in.globalIndex(c->name, true));
        g.cls = c.get();
        g.declared = true;
    }
    for (auto& p : program.procs) {
        GlobalEntry& g = in.global(in.globalIndex(p->name, true));
        g.proc = p.get();
        g.declared = true;
    }
    if (!scope) {
        for (auto& d : program.globals) {
            GlobalEntry& g = in.global(in.globalIndex(d.name, true));
            // A top-level Dim of a name already used by a procedure or class is rejected as a
            // compilation error at its own position.
            if (g.proc || g.cls) {
                ScriptError e(kErrNameRedefined, ErrorDescription(kErrNameRedefined), d.line, d.column);
                e.source = "VBScript compilation error";
                throw e;
            }
            g.declared = true;
        }
        for (auto& s : program.body) {
            if (s->kind == SK::Const) {
                for (auto& d : s->dims) in.global(in.globalIndex(d.name, true)).declared = true;
            }
        }
    } else {
        // Dims in Execute code run inside a procedure become that procedure's locals.
        collectLocals(program.body, *scope);
    }
    // The top level first: the variables it creates without Dim are globals procedures see.
    Binder(in, scope, cls).block(program.body);
    // Free procedures see no class, so their unknown names fall through to globals.
    for (auto& p : program.procs) resolveProc(in, *p, nullptr);
    for (auto& c : program.classes) {
        for (auto& p : c->procs) resolveProc(in, *p, c.get());
        // Field array bounds are bound at global scope, outside any procedure or class.
        Binder binder(in, nullptr, nullptr);
        for (auto& f : c->fields) {
            for (auto& e : f.bounds) binder.expr(e.get());
        }
    }
}

void ResolveExpr(Interpreter& in, Expr& e, Proc* scope, ClassDef* cls) { Binder(in, scope, cls).expr(&e); }

}  // namespace zindo::vbscript
