// bench_vbscript: the VBScript engine against JavaScript on QJSEngine running the same program
// in the same run (ratios are JS time / VBScript time: 1 means as fast), the parser alone on a
// generated 10,000-line script, and six kernels against Wine's VBScript engine (its cscript, in
// a prefix kept next to this program) and Lua 5.4, each kernel timing itself (vbs.<kernel>.vs_wine
// and .vs_lua are the other's time / ours). Prints "BENCH <name> <value> <unit>" lines.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "script_kernels.h"
#include "vbscript/coerce.h"
#include "vbscript/engine.h"
#include "vbscript/parser.h"

using namespace zindo;

namespace {

// Wall-clock seconds of one call of fn, read from the monotonic steady clock so changes to the
// system clock can't skew it.
template <typename Fn>
double seconds(Fn&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Same work as kJsLoop: each of the 1,000,000 passes builds a two-character string such as "k3",
// so n grows by 2 * 2 - 1 = 3 and ends at 3,000,000, starting from an unassigned n that adds as
// zero.
const char* const kVbsLoop = R"(
Function Loop1
  Dim i, s, n
  For i = 1 To 1000000
    s = "k" & (i Mod 10)
    n = n + Len(s) * 2 - 1
  Next
  Loop1 = n
End Function)";

// The text evaluates to a function rather than calling it, so runJs compiles it once in evaluate
// and times only f.call().
const char* const kJsLoop = R"((function() {
  var n = 0, s;
  for (var i = 1; i <= 1000000; i++) { s = "k" + (i % 10); n = n + s.length * 2 - 1; }
  return n; }))";

// i Mod 4 cycles 1, 2, 3, 0, that is L, M, S, D, so of 100,000 calls 25,000 go to doors, 50,000 to
// lamps and 25,000 to other, and Calls returns 100,000.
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

// A Map gives undefined for a key it doesn't hold yet, hence the || 0 so each first count starts
// from zero.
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

// Parsing happens in load, outside the timed part. A load failure prints and gives -1; a failing
// call is printed, but its time is still returned.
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

// Best of `runs` of a kernel's own time in ms, or -1 when it could not run.
template <typename Run>
double bestOf(int runs, Run run) {
    // Starting at -1 lets the first run's time stand as it is. Runs of 12, 10 and 11 ms give 10,
    // and one failed run returns -1 at once, so a broken kernel never reports a time.
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        const double ms = run();
        if (ms < 0) return -1;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

// Our engine's time for one kernel; -1 when the load or the call fails, or when the kernel's own
// result check made its return value negative.
double kernelOurs(const bench::ScriptKernel& k) {
    vbscript::Engine engine;
    engine.limits().time_ms = 0;
    engine.limits().steps = 0;
    if (auto err = engine.load(k.vbs)) {
        std::fprintf(stderr, "%s: %s\n", k.name, err->message().c_str());
        return -1;
    }
    // Timed around the call rather than by the kernel's Timer, whose steps (1/256 s) are as long
    // as the fastest kernel: the call itself costs nothing next to the kernel.
    const auto start = std::chrono::steady_clock::now();
    const vbscript::CallResult r = engine.call("Kernel");
    const double elapsed_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!r.ok()) {
        std::fprintf(stderr, "%s: %s\n", k.name, r.error->message().c_str());
        return -1;
    }
    return vbscript::ToDouble(r.value) < 0 ? -1 : elapsed_ms;
}

// Runs a program on a script file and reads the number it prints.
double kernelProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    // A child gets up to 300,000 ms; a timeout or a non-zero exit prints its stderr and counts as
    // a failure.
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    bool ok = false;
    // The figure is the last non-empty line of stdout, so earlier output is ignored; a line that
    // isn't a number leaves ok false and gives -1.
    const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const double ms = lines.isEmpty() ? -1 : lines.last().trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

// Returns the full path, or an empty string when the file can't be opened; QFile closes on
// destruction, so the file is complete before a child reads it.
QString writeFile(const QTemporaryDir& dir, const QString& name, const std::string& text) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(text.c_str());
    return f.fileName();
}

void benchKernels() {
    const QString wine = QStandardPaths::findExecutable("wine");
    const QString lua = QStandardPaths::findExecutable("lua5.4");
    if (wine.isEmpty()) std::fprintf(stderr, "wine is not installed: no vs_wine figures (./zindo setup installs it)\n");
    if (lua.isEmpty()) std::fprintf(stderr, "lua5.4 is not installed: no vs_lua figures (./zindo setup installs it)\n");
    QTemporaryDir dir;
    QProcessEnvironment wineEnv = QProcessEnvironment::systemEnvironment();
    // A prefix of its own next to the benchmark, made on the first run; no Mono or Gecko.
    wineEnv.insert("WINEPREFIX", QCoreApplication::applicationDirPath() + "/wine-prefix");
    wineEnv.insert("WINEDEBUG", "-all");
    wineEnv.insert("WINEDLLOVERRIDES", "mscoree,mshtml=");
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so only a
    // positive value replaces the default of 3 runs.
    const int runs = qEnvironmentVariableIntValue("ZINDO_BENCH_KERNEL_RUNS") > 0 ? qEnvironmentVariableIntValue("ZINDO_BENCH_KERNEL_RUNS") : 3;
    for (const bench::ScriptKernel& k : bench::kScriptKernels) {
        const double ours = bestOf(runs, [&] { return kernelOurs(k); });
        std::printf("BENCH vbs.%s.ms %.1f ms\n", k.name, ours);
        if (!wine.isEmpty()) {
            // The appended line makes cscript print Kernel()'s milliseconds, which kernelProcess
            // reads from stdout.
            const QString file = writeFile(dir, QStringLiteral("%1.vbs").arg(k.name), std::string(k.vbs) + "\r\nWScript.Echo Kernel()\r\n");
            // Wine's Z: drive maps the Unix root, so /tmp/q/loop.vbs is passed as
            // Z:\tmp\q\loop.vbs.
            const QString windowsPath = "Z:" + QDir::toNativeSeparators(file).replace('/', '\\');
            const double theirs = bestOf(runs, [&] { return kernelProcess(wine, {"cscript.exe", "//nologo", windowsPath}, wineEnv); });
            std::printf("BENCH vbs.%s.wine_ms %.1f ms\n", k.name, theirs);
            // Printed only when both times are positive: theirs / ours, so 40 ms against our 20 ms
            // reads 2.00.
            if (ours > 0 && theirs > 0) std::printf("BENCH vbs.%s.vs_wine %.2f ratio\n", k.name, theirs / ours);
        }
        if (!lua.isEmpty()) {
            const QString file = writeFile(dir, QStringLiteral("%1.lua").arg(k.name), std::string(k.lua) + "\nprint(kernel())\n");
            const double theirs = bestOf(runs, [&] { return kernelProcess(lua, {file}, QProcessEnvironment::systemEnvironment()); });
            std::printf("BENCH vbs.%s.lua_ms %.1f ms\n", k.name, theirs);
            if (ours > 0 && theirs > 0) std::printf("BENCH vbs.%s.vs_lua %.3f ratio\n", k.name, theirs / ours);
        }
        std::fflush(stdout);
    }
}

std::string generatedScript(int lines) {
    std::string text;
    // Each pass adds four lines and adds four to i, so 10,000 gives exactly 2,500 Subs; the size
    // test forces at least one Sub even when lines is zero or less.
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
    // Five parses of the same text; 10,000 * 5 lines over 0.25 s would read 200,000 lines/s.
    const double parse = seconds([&] {
        for (int r = 0; r < rounds; ++r) vbscript::Parser(script).parseProgram();
    });
    std::printf("BENCH vbs.loop.seconds %.3f s\nBENCH js.loop.seconds %.3f s\n", vbsLoop, jsLoop);
    // JS time over VBScript time: below 1 means the VBScript run took longer.
    std::printf("BENCH vbs.loop.vs_js %.3f ratio\n", jsLoop / vbsLoop);
    std::printf("BENCH vbs.calls.seconds %.3f s\nBENCH js.calls.seconds %.3f s\n", vbsCalls, jsCalls);
    std::printf("BENCH vbs.calls.vs_js %.3f ratio\n", jsCalls / vbsCalls);
    std::printf("BENCH vbs.parse.lines_per_s %.0f lines/s\n", 10000.0 * rounds / parse);
    std::fflush(stdout);
    benchKernels();
    return 0;
}
