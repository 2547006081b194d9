/*
 * Picks the engine implementation by language name, ignoring letter case; only the VBScript engine
 * is given the clock.
 */
#include "script/script_engine.h"

#include "script/jscript_engine.h"
#include "script/vbscript_engine.h"

namespace zindo::script {

std::unique_ptr<ScriptEngine> CreateScriptEngine(const QString& language, ObjectCatalog& catalog, common::Clock& clock,
                                                 common::ScriptLimits limits) {
    if (language.compare(u"JScript", Qt::CaseInsensitive) == 0) return std::make_unique<JScriptEngine>(catalog, limits);
    if (language.compare(u"VBScript", Qt::CaseInsensitive) == 0) return std::make_unique<VBScriptEngine>(catalog, limits, clock);
    // Any other name, including an empty one, gives null for the caller to handle.
    return nullptr;
}

}  // namespace zindo::script
