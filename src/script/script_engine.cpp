#include "script/script_engine.h"

#include "script/jscript_engine.h"

namespace zindo::script {

std::unique_ptr<ScriptEngine> CreateScriptEngine(const QString& language, ObjectCatalog& catalog, ScriptLimits limits) {
    if (language.compare(u"JScript", Qt::CaseInsensitive) == 0) return std::make_unique<JScriptEngine>(catalog, limits);
    return nullptr;
}

}  // namespace zindo::script
