/*
 * Gives scripts a WScript-like host object that writes to standard output, exposes the
 * command-line words and script path, pauses the thread or asks to end the run. Each class
 * publishes its members through one static table of name, kind and handler, built on first use;
 * EchoText turns values into the text that Echo and StdOut print.
 */
#include "js_wscript.h"

#include <QFileInfo>
#include <QThread>
#include <cstdio>

namespace zindo::script_runner {

using script::MemberKind;
using script::MemberTable;
using L = const QVariantList&;

namespace {

// WScript.Arguments: Item(i), Count, length, and Enumerator over the words.
class ArgumentsObject : public script::TableObject<ArgumentsObject> {
public:
    explicit ArgumentsObject(QStringList args) : args_(std::move(args)) {}
    static const MemberTable<ArgumentsObject>& Table() {
        using A = ArgumentsObject;
        static const MemberTable<A> table{
            {QStringLiteral("Item"), MemberKind::Property,
             [](A& a, L args) {
                 const int i = script::IntArg(args, 0);
                 // Zero-based: with two words, Item(1) returns the second and Item(2) throws error
                 // 9.
                 if (i < 0 || i >= a.args_.size()) throw script::HostError{9, QStringLiteral("Subscript out of range")};
                 return QVariant(a.args_[i]);
             },
             {}, true},
            {QStringLiteral("Count"), MemberKind::Method, [](A& a, L) { return QVariant(static_cast<int>(a.args_.size())); }, {}},
            {QStringLiteral("length"), MemberKind::Property, [](A& a, L) { return QVariant(static_cast<int>(a.args_.size())); }, {}},
        };
        return table;
    }
    QString TypeName() const override { return QStringLiteral("Object"); }
    QString DefaultMember() const override { return QStringLiteral("Item"); }
    std::optional<QVariantList> Elements() override {
        QVariantList out;
        for (const QString& a : args_) out << a;
        return out;
    }

private:
    QStringList args_;
};

class StdOutObject : public script::TableObject<StdOutObject> {
public:
    static const MemberTable<StdOutObject>& Table() {
        using S = StdOutObject;
        static const MemberTable<S> table{
            {QStringLiteral("Write"), MemberKind::Method, [](S&, L a) { return write(EchoText(script::Arg(a, 0))); }, {}},
            {QStringLiteral("WriteLine"), MemberKind::Method, [](S&, L a) { return write(EchoText(script::Arg(a, 0)) + u'\n'); }, {}},
        };
        return table;
    }
    QString TypeName() const override { return QStringLiteral("Object"); }

private:
    // Writes UTF-8 without a newline of its own and without flushing; WriteLine adds the newline
    // before calling.
    static QVariant write(const QString& text) {
        std::fputs(text.toUtf8().constData(), stdout);
        return {};
    }
};

}  // namespace

QString EchoText(const QVariant& value) {
    if (!value.isValid()) return QStringLiteral("undefined");
    if (script::IsNull(value)) return QStringLiteral("null");
    // Tested before the type checks so any host object prints as [object Object].
    if (script::ObjectOf(value)) return QStringLiteral("[object Object]");
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Items are joined by commas with no spaces, recursively: a list of 1, true and "a" prints
    // 1,true,a.
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& v : value.toList()) parts << EchoText(v);
        return parts.join(u',');
    }
    return value.toString();
}

// Arguments and StdOut are built once here, so every read of either property returns the same
// shared object.
JsWScriptObject::JsWScriptObject(QString fullName, QStringList args, std::function<void()> quit)
    : fullName_(std::move(fullName)),
      arguments_(std::make_shared<ArgumentsObject>(std::move(args))),
      stdout_(std::make_shared<StdOutObject>()),
      quit_(std::move(quit)) {}

const MemberTable<JsWScriptObject>& JsWScriptObject::Table() {
    using W = JsWScriptObject;
    static const MemberTable<W> table{
        {QStringLiteral("Echo"), MemberKind::Method,
         [](W&, L a) {
             QStringList parts;
             // Arguments are joined by single spaces after EchoText, so Echo("a", 1) prints "a 1"
             // and a newline.
             for (const QVariant& v : a) parts << EchoText(v);
             std::printf("%s\n", parts.join(u' ').toUtf8().constData());
             return QVariant();
         },
         {}},
        {QStringLiteral("Arguments"), MemberKind::Property, [](W& w, L) { return script::FromObject(w.arguments_); }, {}},
        {QStringLiteral("StdOut"), MemberKind::Property, [](W& w, L) { return script::FromObject(w.stdout_); }, {}},
        {QStringLiteral("ScriptName"), MemberKind::Property, [](W& w, L) { return QVariant(QFileInfo(w.fullName_).fileName()); }, {}},
        {QStringLiteral("ScriptFullName"), MemberKind::Property, [](W& w, L) { return QVariant(w.fullName_); }, {}},
        {QStringLiteral("Quit"), MemberKind::Method,
         [](W& w, L a) {
             // Flushed first so text already written is not lost if the quit callback ends the
             // process.
             std::fflush(stdout);
             w.quitRequested_ = true;
             // Flag and code are stored before quit_ runs, so they are in place whatever the
             // callback does.
             w.quitCode_ = script::IntArg(a, 0);
             w.quit_();
             return QVariant();
         },
         {}},
        {QStringLiteral("Sleep"), MemberKind::Method,
         [](W&, L a) {
             const int ms = script::IntArg(a, 0);
             // Zero or negative waits return at once; otherwise the calling thread blocks and
             // processes no events meanwhile.
             if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
             return QVariant();
         },
         {}},
    };
    return table;
}

}  // namespace zindo::script_runner
