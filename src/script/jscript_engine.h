// JScript game scripts on Qt's JavaScript engine (QJSEngine). Host objects appear as JavaScript
// objects whose methods and properties call the host object; the JScript habits scripts use
// are provided where ECMAScript lacks them: new ActiveXObject(progId) (the object catalog),
// new Enumerator(collection) (atEnd, item, moveNext, moveFirst) and new VBArray(array)
// (toArray, ubound, lbound, getItem, dimensions) for the arrays objects return. Script thread
// only; the limits are watched by a RunawayGuard, which interrupts the engine.
#pragma once

#include <QJSEngine>
#include <QObject>
#include <atomic>
#include <optional>
#include <memory>

#include "script/runaway_guard.h"
#include "script/script_engine.h"

namespace zindo::script {

class JScriptEngine;

// A host object as JavaScript holds it: collected with the script's last reference to it, and
// the host object with it.
class JsHandle : public QObject {
    Q_OBJECT
public:
    JsHandle(JScriptEngine& engine, HostObjectPtr object) : engine_(engine), object_(std::move(object)) {}
    const HostObjectPtr& object() const { return object_; }

    Q_INVOKABLE QJSValue call(const QString& member, const QJSValue& args);
    Q_INVOKABLE void put(const QString& member, const QJSValue& args, const QJSValue& value);
    Q_INVOKABLE QJSValue elements();

private:
    JScriptEngine& engine_;
    HostObjectPtr object_;
};

// What the prelude's ActiveXObject calls.
class JsCatalogBridge : public QObject {
    Q_OBJECT
public:
    explicit JsCatalogBridge(JScriptEngine& engine) : engine_(engine) {}
    Q_INVOKABLE QJSValue create(const QString& progId);

private:
    JScriptEngine& engine_;
};

class JScriptEngine : public ScriptEngine {
public:
    JScriptEngine(ObjectCatalog& catalog, common::ScriptLimits limits);
    ~JScriptEngine() override;

    QString Language() const override { return QStringLiteral("JScript"); }
    void AddNamedItem(const QString& name, HostObjectPtr object) override;
    void Execute(const QString& text, const QString& fileName) override;
    bool HasFunction(const QString& name) const override;
    QVariant Call(const QString& name, const QVariantList& args) override;
    void PauseLimits(bool paused) override { guard_.Pause(paused); }
    // Stops the running script at once (any thread); the call ends with a Stopped error.
    void Interrupt() override;

    // Conversions between the host's values and JavaScript's.
    QJSValue toJs(const QVariant& value);
    QVariant fromJs(const QJSValue& value, int depth = 0);
    QVariantList argsFromJs(const QJSValue& array);
    // Raises a host error in the script as a JScript error object (number and description).
    void raise(const vbscript::ScriptError& error);

    ObjectCatalog& catalog() { return catalog_; }
    QJSEngine& js() { return js_; }

private:
    ScriptError errorFrom(const QJSValue& error, ScriptError::Kind kind);
    ScriptError stopped(RunawayGuard::Reason why) const;
    std::optional<RunawayGuard::Reason> endRun();

    ObjectCatalog& catalog_;
    common::ScriptLimits limits_;
    QJSEngine js_;
    QJSValue wrap_;    // the prelude's wrapper maker
    QJSValue invoke_;  // the prelude's guarded call
    RunawayGuard guard_;
    std::atomic<bool> interrupted_{false};  // Interrupt() asked, not the guard
};

}  // namespace zindo::script
