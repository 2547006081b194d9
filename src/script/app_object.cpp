/*
 * Maps each name a script may call on "App" to a lambda that forwards to the AppHost given at
 * construction and wraps the host's answer in a QVariant.
 */
#include "script/app_object.h"

namespace zindo::script {

const MemberTable<TpsvAppHelper>& TpsvAppHelper::Table() {
    using A = TpsvAppHelper;
    using L = const QVariantList&;
    // Built once, on the first call, and shared by every TpsvAppHelper; each lambda reaches its
    // own host through the object it is called on.
    static const MemberTable<A> table{
        {QStringLiteral("GetExeName"), MemberKind::Method, [](A& a, L) { return QVariant(a.host_.ExeName()); }, {}},
        // The application's hint text: the driver shows none.
        {QStringLiteral("GetHint"), MemberKind::Method, [](A&, L) { return QVariant(QString()); }, {}},
        {QStringLiteral("GetTitle"), MemberKind::Method, [](A& a, L) { return QVariant(a.host_.Title()); }, {}},
        {QStringLiteral("GetParam"), MemberKind::Method,
         [](A& a, L args) {
             const QStringList params = a.host_.Params();
             const int index = IntArg(args, 0);
             // An index outside 0 to size-1 gives an empty text instead of an error: with two
             // parameters, both GetParam 2 and GetParam -1 return "".
             return QVariant(index >= 0 && index < params.size() ? params[index] : QString());
         },
         {}},
        {QStringLiteral("KillZND"), MemberKind::Method, [](A& a, L) { a.host_.RequestExit(); return QVariant(QStringLiteral("OK")); }, {}},
        {QStringLiteral("SetScriptTimer"), MemberKind::Method, [](A& a, L args) { a.host_.SetScriptTimer(IntArg(args, 0)); return QVariant(); }, {}},
        {QStringLiteral("DebugMsg"), MemberKind::Method, [](A& a, L args) { a.host_.DebugMsg(TextArg(args, 0)); return QVariant(); }, {}},
        {QStringLiteral("DebugBeep"), MemberKind::Method, [](A& a, L) { a.host_.DebugBeep(); return QVariant(); }, {}},
    };
    return table;
}

}  // namespace zindo::script
