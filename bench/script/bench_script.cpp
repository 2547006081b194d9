// bench_script: "GetEvent" calls per second through the script host into a VBScript handler
// that does a Select Case on the report's type and updates a dictionary, against the same
// handler in JScript in the same run; and trigger data intake with such a script running
// against the same game without one. Prints "BENCH <name> <value> <unit>" lines.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "common/clock.h"
#include "common/paths.h"
#include "context/driver_context.h"
#include "game/game_init.h"
#include "script/active_script_form.h"
#include "../../tests/support/null_services.h"

using namespace zindo;

namespace {

// Lines end in CR LF. In VBScript, reading a dictionary item with a missing key yields Empty,
// which adds to v as 0, so the first hit on a key stores v.
const char kVbs[] =
    "Dim counts\r\n"
    "Sub StartUp\r\n  Set counts = CreateObject(\"Scripting.Dictionary\")\r\nEnd Sub\r\n"
    "Sub GetEvent(t, i, v)\r\n"
    "  Dim key\r\n"
    "  Select Case t\r\n"
    "    Case \"W\": key = \"switch\" & i\r\n"
    "    Case \"L\": key = \"lamp\" & i\r\n"
    "    Case Else: key = \"other\"\r\n"
    "  End Select\r\n"
    "  counts(key) = counts(key) + v\r\n"
    "End Sub\r\n";

// Counts through Exists, Remove and Add, keeping the same tallies as the VBScript handler's single
// assignment.
const char kJs[] =
    "var counts;\n"
    "function StartUp() { counts = new ActiveXObject('Scripting.Dictionary'); }\n"
    "function GetEvent(t, i, v) {\n"
    "  var key;\n"
    "  switch (t) {\n"
    "    case 'W': key = 'switch' + i; break;\n"
    "    case 'L': key = 'lamp' + i; break;\n"
    "    default: key = 'other';\n"
    "  }\n"
    "  if (counts.Exists(key)) { var n = counts.Item(key); counts.Remove(key); counts.Add(key, n + v); }\n"
    "  else counts.Add(key, v);\n"
    "}\n";

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

template <typename Fn>
double PerSecond(int calls, Fn&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) fn(i);
    return calls / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double GetEventRate(const QString& language, const QByteArray& text, const QString& folder, int calls) {
    common::ManualClock clock;
    script::TActiveScriptForm host({clock, {}, {}, {60000, 1LL << 30}});
    host.setLanguage(language);
    // The file extension is the language name, for example script.VBScript.
    const QString path = folder + "/script." + language;
    WriteFile(path, text);
    host.StartScript(path);
    const QChar letters[] = {u'W', u'L', u'S'};
    // Cycling W, L and S reaches both named cases and the else branch. Because i % 64 runs through
    // all 64 values for each letter, there are at most 64 switch keys and 64 lamp keys, so the
    // dictionary stops growing early.
    return PerSecond(calls, [&](int i) { host.SendEvent(letters[i % 3], i % 64, 1); });
}

// Trigger data intake on a game of 200 triggers, with the given script file (none: "").
double IntakeRate(const QString& scriptName, const QByteArray& script, int calls) {
    // Clearing the folder first keeps one call's script file out of the next; without it, the
    // JScript run would also find zndscript_vbs.znd.
    QDir(common::ExePath() + "ZNDVideos/Bench").removeRecursively();
    const QString game = common::ExePath() + "ZNDVideos/Bench/";
    WriteFile(game + "screens.znd", "h\r\n");
    QByteArray triggers = "h\r\n";
    for (int r = 0; r < 200; ++r)
        triggers += QByteArray::number(r) + ",1,t,W" + QByteArray::number(r) + "=1,2,List,,100,0,0,0,0,normal,0\r\n";
    WriteFile(game + "triggers.znd", triggers);
    if (!scriptName.isEmpty()) WriteFile(game + scriptName, script);
    common::ManualClock clock;
    context::DriverContext ctx(clock);
    zindo::testing::NullServices services;
    game::GameInit b2s(ctx, services);
    b2s.setScriptLimits({.run = {.time_ms = 60000, .memory_bytes = size_t{1} << 30}});
    b2s.B2SInitMsg("", "Bench");
    QStringList texts;
    // Reports cycle through switches 0 to 249 with alternating states; for example, i = 3 gives
    // "*W3=1". Switches 200 to 249 have no trigger row.
    for (int i = 0; i < 256; ++i) texts << QStringLiteral("*W%1=%2").arg(i % 250).arg(i % 2);
    // texts[i % 256] reuses the 256 prebuilt strings, which keeps string formatting out of the
    // timing.
    const double rate = PerSecond(calls, [&](int i) { b2s.HandleTriggerData(texts[i % 256]); });
    // Closing ends the game before the next call removes its folder.
    b2s.CloseGame();
    return rate;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir home;
    // Set before any host or game is built.
    qputenv("ZINDO_HOME", home.path().toLocal8Bit());
    const int calls = 100000;
    const double vbs = GetEventRate("VBScript", kVbs, home.path(), calls);
    const double js = GetEventRate("JScript", kJs, home.path(), calls);
    std::printf("BENCH script.getevent.vbs %.0f calls/s\n", vbs);
    std::printf("BENCH script.getevent.js %.0f calls/s\n", js);
    std::printf("BENCH script.getevent.vbs_vs_js %.2f ratio\n", vbs / js);

    const double none = IntakeRate({}, {}, calls);
    const double withVbs = IntakeRate("zndscript_vbs.znd", kVbs, calls);
    const double withJs = IntakeRate("zndscript_js.znd", kJs, calls);
    std::printf("BENCH script.triggers.none %.0f reports/s\n", none);
    std::printf("BENCH script.triggers.vbs %.0f reports/s\n", withVbs);
    std::printf("BENCH script.triggers.js %.0f reports/s\n", withJs);
    // Only the VBScript intake is compared with the run that has no script.
    std::printf("BENCH script.triggers.vs_none %.2f ratio\n", withVbs / none);
    return 0;
}
