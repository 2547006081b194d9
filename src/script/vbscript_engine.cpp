/*
 * Adapts the VBScript engine to the ScriptEngine interface. The constructor applies the limits,
 * lets CreateObject make catalog objects and sends MsgBox text to the line log. After that,
 * Execute loads script text and Call runs a procedure by name. An engine error from either comes
 * back as a thrown ScriptError, sorted into syntax, stopped or exception kinds by FromEngineError.
 */
#include "script/vbscript_engine.h"

#include "common/line_log.h"
#include "script/object_catalog.h"
#include "vbscript/coerce.h"
#include "vbscript/error.h"

namespace zindo::script {

namespace {

// A compilation error is told apart by its source text. A timeout or out-of-memory error means the
// engine's limits stopped the script, and any other error is a runtime exception.
ScriptError FromEngineError(const vbscript::ErrorInfo& e) {
    ScriptError out;
    if (e.source == "VBScript compilation error") out.kind = ScriptError::Kind::Syntax;
    else if (e.number == vbscript::kErrTimeout || e.number == vbscript::kErrOutOfMemory) out.kind = ScriptError::Kind::Stopped;
    else out.kind = ScriptError::Kind::Exception;
    out.description = QString::fromStdString(e.description);
    out.line = e.line;
    out.column = e.column;
    return out;
}

}  // namespace

void AddCatalogObjects(vbscript::Engine& engine, ObjectCatalog& catalog) {
    engine.addObjectFactory([&catalog](const std::string& progId) -> std::shared_ptr<vbscript::Object> {
        const QString id = QString::fromStdString(progId);
        // A progId the catalog does not know yields nullptr instead of an object.
        if (!catalog.Has(id)) return nullptr;
        return catalog.Create(id);
    });
}

VBScriptEngine::VBScriptEngine(ObjectCatalog& catalog, common::ScriptLimits limits, common::Clock& clock) : engine_(clock) {
    engine_.limits() = limits;
    AddCatalogObjects(engine_, catalog);
    // MsgBox and InputBox answer at once; what they asked goes to the line log.
    engine_.setMessageHandler([](const std::string& text) { common::LogLine(QStringLiteral("Script message: ") + QString::fromStdString(text)); });
}

VBScriptEngine::~VBScriptEngine() = default;

void VBScriptEngine::AddNamedItem(const QString& name, HostObjectPtr object) {
    engine_.addObject(name.toStdString(), std::move(object));
}

void VBScriptEngine::Execute(const QString& text, const QString&) {
    // The file name is not used; load gives back an error only when loading fails.
    if (const auto error = engine_.load(text.toStdString())) throw FromEngineError(*error);
}

bool VBScriptEngine::HasFunction(const QString& name) const { return engine_.hasProcedure(name.toStdString()); }

QVariant VBScriptEngine::Call(const QString& name, const QVariantList& args) {
    // Checked first, so a missing procedure throws NotFound carrying the name rather than an
    // engine error.
    if (!HasFunction(name)) throw ScriptError{ScriptError::Kind::NotFound, name};
    std::vector<vbscript::Value> list;
    for (const QVariant& a : args) list.push_back(ToVbs(a));
    const vbscript::CallResult result = engine_.call(name.toStdString(), std::move(list));
    if (result.error) throw FromEngineError(*result.error);
    return FromVbs(result.value);
}

}  // namespace zindo::script
