// bench_vbscript: the VBScript engine against JavaScript on QJSEngine running the same program
// in the same run (ratios are JS time / VBScript time: 1 means as fast), and the parser alone
// on a generated 10,000-line script. Prints "BENCH <name> <value> <unit>" lines.
#include <QCoreApplication>
#include <QJSEngine>
#include <chrono>
#include <cstdio>
#include <string>

#include "vbscript/engine.h"
#include "vbscript/parser.h"

using namespace zindo;

namespace {

template <typename Fn>
double seconds(Fn&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

const char* const kVbsLoop = R"(
Function Loop1
  Dim i, s, n
  For i = 1 To 1000000
    s = "k" & (i Mod 10)
    n = n + Len(s) * 2 - 1
  Next
  Loop1 = n
End Function)";

const char* const kJsLoop = R"((function() {
  var n = 0, s;
  for (var i = 1; i <= 1000000; i++) { s = "k" + (i % 10); n = n + s.length * 2 - 1; }
  return n; }))";

const char* const kVbsCalls = R"(
Dim d
Set d = CreateObject("Scripting.Dictionary")
Sub Count(kind)
  Select Case kind
    Case "D": d("doors") = d("doors") + 1
    Case "L", "M": d("lamps") = d("lamps") + 1
    Case Else: d("other") = d("other") + 1
  End Select
End Sub
Function Calls
  Dim i, kinds
  kinds = Array("D", "L", "M", "S")
  For i = 1 To 100000
    Count kinds(i Mod 4)
  Next
  Calls = d("doors") + d("lamps") + d("other")
End Function)";

const char* const kJsCalls = R"((function() {
  var d = new Map();
  function count(kind) {
    switch (kind) {
      case "D": d.set("doors", (d.get("doors") || 0) + 1); break;
      case "L": case "M": d.set("lamps", (d.get("lamps") || 0) + 1); break;
      default: d.set("other", (d.get("other") || 0) + 1);
    }
  }
  var kinds = ["D", "L", "M", "S"];
  for (var i = 1; i <= 100000; i++) count(kinds[i % 4]);
  return d.get("doors") + d.get("lamps") + d.get("other"); }))";

double runVbs(const char* text, const char* fn) {
    vbscript::Engine engine;
    engine.limits().time_ms = 0;
    if (auto err = engine.load(text)) {
        std::fprintf(stderr, "load: %s\n", err->message().c_str());
        return -1;
    }
    double t = seconds([&] {
        if (auto r = engine.call(fn); !r.ok()) std::fprintf(stderr, "call: %s\n", r.error->message().c_str());
    });
    return t;
}

double runJs(const char* text) {
    QJSEngine js;
    QJSValue f = js.evaluate(QString::fromUtf8(text));
    return seconds([&] { (void)f.call(); });
}

std::string generatedScript(int lines) {
    std::string text;
    for (int i = 0; text.size() < 1 || i < lines; ) {
        text += "Sub S" + std::to_string(i) + "(a, b)\n"; ++i;
        text += "  If a > b Then x = a * 2 + b Else x = \"t\" & b\n"; ++i;
        text += "  Select Case a : Case 1, 2: y = 3 : Case Else: y = Len(\"abc\") : End Select\n"; ++i;
        text += "End Sub\n"; ++i;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double vbsLoop = runVbs(kVbsLoop, "Loop1"), jsLoop = runJs(kJsLoop);
    const double vbsCalls = runVbs(kVbsCalls, "Calls"), jsCalls = runJs(kJsCalls);
    const std::string script = generatedScript(10000);
    const int rounds = 5;
    const double parse = seconds([&] {
        for (int r = 0; r < rounds; ++r) vbscript::Parser(script).parseProgram();
    });
    std::printf("BENCH vbs.loop.seconds %.3f s\nBENCH js.loop.seconds %.3f s\n", vbsLoop, jsLoop);
    std::printf("BENCH vbs.loop.vs_js %.3f ratio\n", jsLoop / vbsLoop);
    std::printf("BENCH vbs.calls.seconds %.3f s\nBENCH js.calls.seconds %.3f s\n", vbsCalls, jsCalls);
    std::printf("BENCH vbs.calls.vs_js %.3f ratio\n", jsCalls / vbsCalls);
    std::printf("BENCH vbs.parse.lines_per_s %.0f lines/s\n", 10000.0 * rounds / parse);
    return 0;
}
