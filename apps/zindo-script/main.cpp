// zindo-script [--check] FILE.vbs [ARG...]: runs a VBScript file with the WScript object, or
// with --check only parses it. A script error prints "FILE(line, column) number: description"
// on standard error and exits 1.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vbscript/engine.h"
#include "wscript_object.h"

#include <filesystem>

using namespace zindo;

namespace {

int report(const std::string& file, const vbscript::ErrorInfo& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s(%d, %d) %s: %d: %s\n", file.c_str(), e.line, e.column, e.source.c_str(), e.number,
                 e.description.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int i = 1;
    bool checkOnly = false;
    if (i < argc && std::string(argv[i]) == "--check") {
        checkOnly = true;
        ++i;
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: zindo-script [--check] FILE.vbs [ARG...]\n");
        return 2;
    }
    const std::string file = argv[i++];
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open the file\n", file.c_str());
        return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    if (checkOnly) {
        const auto err = vbscript::Engine::check(text);
        return err ? report(file, *err) : 0;
    }
    std::vector<std::string> args(argv + i, argv + argc);
    std::error_code ec;
    const std::string full = std::filesystem::absolute(file, ec).string();
    vbscript::Engine engine;
    engine.addObject("WScript", std::make_shared<script_runner::WScriptObject>(full, std::move(args)));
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
