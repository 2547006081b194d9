// VBScript game scripts on Zindo's own VBScript engine: host objects are engine objects already
// (see host_object.h), and the engine's step, time and memory limits bound every load and call.
// Objects of the catalog other than the engine's built-in dictionary are made by CreateObject.
// Script thread only.
#pragma once

#include <memory>

#include "common/clock.h"
#include "script/script_engine.h"
#include "vbscript/engine.h"

namespace zindo::script {

class VBScriptEngine : public ScriptEngine {
public:
    VBScriptEngine(ObjectCatalog& catalog, common::ScriptLimits limits, common::Clock& clock);
    ~VBScriptEngine() override;

    QString Language() const override { return QStringLiteral("VBScript"); }
    void AddNamedItem(const QString& name, HostObjectPtr object) override;
    void Execute(const QString& text, const QString& fileName) override;
    bool HasFunction(const QString& name) const override;
    QVariant Call(const QString& name, const QVariantList& args) override;
    // While a host call waits (a message box, another program), its time does not count
    // against the call's time limit.
    void PauseLimits(bool paused) override { engine_.pauseLimits(paused); }
    void Interrupt() override { engine_.interrupt(); }

    vbscript::Engine& engine() { return engine_; }

private:
    vbscript::Engine engine_;
};

// Lets CreateObject in the engine make the catalog's objects (the engine keeps its own
// dictionary).
void AddCatalogObjects(vbscript::Engine& engine, ObjectCatalog& catalog);


}  // namespace zindo::script
