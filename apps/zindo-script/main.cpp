// zindo-script [--check] FILE.vbs|FILE.js [ARG...]: runs a VBScript or JScript file with the
// WScript object and the objects scripts create ("Scripting.Dictionary",
// "Scripting.FileSystemObject", "WScript.Shell", "ZindoPlayer.PinDisplay" on the session bus),
// or with --check only parses it. A script error prints "FILE(line, column) source: number:
// description" on standard error and exits 1.
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/textfile.h"
#include "js_wscript.h"
#include "script/jscript_engine.h"
#include "script/object_catalog.h"
#include "script/vbscript_engine.h"
#include "vbscript/engine.h"
#include "wscript_object.h"

using namespace zindo;

namespace {

int report(const std::string& file, int line, int column, const std::string& source, int number, const std::string& description) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s(%d, %d) %s: %d: %s\n", file.c_str(), line, column, source.c_str(), number, description.c_str());
    return 1;
}

int report(const std::string& file, const vbscript::ErrorInfo& e) {
    return report(file, e.line, e.column, e.source, e.number, e.description);
}

int runVbs(const std::string& file, const std::string& text, bool checkOnly, std::vector<std::string> args) {
    if (checkOnly) {
        const auto err = vbscript::Engine::check(text);
        return err ? report(file, *err) : 0;
    }
    std::error_code ec;
    const std::string full = std::filesystem::absolute(file, ec).string();
    script::ObjectCatalog catalog(script::WaitWithEvents);
    // Bounded as the driver bounds a game script's call (the shared default limits), so a
    // script the driver would stop stops here too.
    vbscript::Engine engine;
    engine.addObject("WScript", std::make_shared<script_runner::WScriptObject>(full, std::move(args)));
    script::AddCatalogObjects(engine, catalog);
    engine.setMessageHandler([](const std::string& text) { std::fprintf(stderr, "MsgBox: %s\n", text.c_str()); });
    try {
        const auto err = engine.load(text);
        std::fflush(stdout);
        return err ? report(file, *err) : 0;
    } catch (const script_runner::QuitRequest& q) {
        std::fflush(stdout);
        return q.code;
    }
}

// JavaScript has no parse-only mode: the text becomes the body of a function that is made but
// never called.
int runJs(const std::string& file, const std::string& text, bool checkOnly, const std::vector<std::string>& args) {
    script::ObjectCatalog catalog(script::WaitWithEvents);
    // A command-line script may run and wait as long as it likes.
    script::JScriptEngine js(catalog, {.time_ms = 0, .steps = 0, .memory_bytes = 0});
    const QString source = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    try {
        if (checkOnly) {
            js.js().globalObject().setProperty(QStringLiteral("__source"), source);
            js.Execute(QStringLiteral("new Function(__source);"), QString::fromStdString(file));
            return 0;
        }
        QStringList words;
        for (const std::string& a : args) words << QString::fromLocal8Bit(a.c_str());
        auto wscript = std::make_shared<script_runner::JsWScriptObject>(QFileInfo(QString::fromStdString(file)).absoluteFilePath(),
                                                                       words, [&js] { js.Interrupt(); });
        js.AddNamedItem(QStringLiteral("WScript"), wscript);
        try {
            js.Execute(source, QString::fromStdString(file));
        } catch (const script::ScriptError&) {
            if (!wscript->quitRequested()) throw;
        }
        std::fflush(stdout);
        return wscript->quitRequested() ? wscript->quitCode() : 0;
    } catch (const script::ScriptError& e) {
        const bool syntax = e.kind == script::ScriptError::Kind::Syntax;
        return report(file, e.line, e.column, syntax ? "JScript compilation error" : "JScript runtime error", syntax ? 1002 : 0,
                      e.description.toStdString());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int i = 1;
    bool checkOnly = false;
    if (i < argc && std::string(argv[i]) == "--check") {
        checkOnly = true;
        ++i;
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: zindo-script [--check] FILE.vbs|FILE.js [ARG...]\n");
        return 2;
    }
    const std::string file = argv[i++];
    // As the driver reads a game's script: a byte-order mark selects UTF-8 or UTF-16, otherwise
    // Windows-1252.
    const std::optional<QString> decoded = common::ReadTextFile(QString::fromLocal8Bit(file.c_str()));
    if (!decoded) {
        std::fprintf(stderr, "%s: cannot open the file\n", file.c_str());
        return 1;
    }
    const std::string text = decoded->toStdString();
    std::vector<std::string> args(argv + i, argv + argc);
    const bool js = QString::fromStdString(file).endsWith(QStringLiteral(".js"), Qt::CaseInsensitive);
    return js ? runJs(file, text, checkOnly, args) : runVbs(file, text, checkOnly, std::move(args));
}
