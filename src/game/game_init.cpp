#include "game/game_init.h"

#include <QFile>

#include "common/clock.h"
#include "common/line_log.h"
#include "common/paths.h"
#include "context/driver_context.h"
#include "context/driver_services.h"
#include "definitions/game_definitions.h"
#include "definitions/switch_tables.h"
#include "protocol/message_text.h"

namespace zindo::game {

namespace {
// A refused name is logged up to this length: hostile names may be megabytes long.
constexpr qsizetype kLoggedNameChars = 260;
}  // namespace

GameInit::GameInit(context::DriverContext& ctx, context::DriverServices& services)
    : ctx_(ctx), services_(services), engine_(ctx, services) {}

void GameInit::CloseGame() {
    EndScript();
    ctx_.game.Close();
    hideForce_ = false;
}

void GameInit::setScriptEnvironment(QStringList params, std::function<void()> terminate, QWidget* owner) {
    scriptParams_ = std::move(params);
    terminate_ = std::move(terminate);
    scriptOwner_ = owner;
}

// The host says "ZnDClose" to the script and goes once no call into the script is in flight.
void GameInit::EndScript() {
    if (!host_) return;
    script::TActiveScriptForm* host = host_;
    host_ = nullptr;
    host->EndScript();
    host->Retire();
}

void GameInit::SendScriptMsg(const QString& msg) {
    if (host_) host_->SendMsg(msg);
}

void GameInit::B2SInitMsg(const QString& TN, const QString& RN) {
    const QString game = RN.isEmpty() ? TN : RN;
    if (!definitions::StaysInsideFolder(game)) {
        common::LogLine(QStringLiteral("B2S IniTMsg refused, the game name leaves the media folder: ") + game.left(kLoggedNameChars));
        return;
    }
    const QString G = common::ExePath() + QStringLiteral("ZNDVideos\\") + game;
    common::LogLine(QStringLiteral("B2S IniTMsg ") + game);

    context::GameSession& session = ctx_.game;
    if (const definitions::TZndInterface* running = session.Definitions()) {
        if (common::NormalizeSeparators(G).compare(common::NormalizeSeparators(running->TableRootDir), Qt::CaseInsensitive) == 0) {
            common::LogLine(QStringLiteral("Same B2S... skipping b2s init"));
            return;
        }
        common::LogLine(QStringLiteral("New B2S... recreating"));
        session.Close();
        services_.CloseAllDisplays();
    }
    session.setScriptActive(false);
    if (hideForce_) {
        common::LogLine(QStringLiteral("ZnDHideFOrce Mode exiting...."));
        return;
    }
    const QString hideMarker = common::ResolvePath(G + QStringLiteral("\\ZnDHideNext.txt"));
    if (QFile::exists(hideMarker)) {
        QFile::remove(hideMarker);
        common::LogLine(QStringLiteral("HideZND Found not running B2S"));
        hideForce_ = true;
        return;
    }
    auto defs = std::make_unique<definitions::TZndInterface>(G, ctx_.clock);
    if (!defs->active) {
        b2sReady_ = false;
        common::LogLine(QStringLiteral("B2s Error create... leaving"));
        return;
    }
    session.Open(std::move(defs));
    setUpScreens(game);
    b2sReady_ = true;
    const definitions::TZndInterface* opened = session.Definitions();
    findGameScript(opened ? opened->EXEPath + QStringLiteral("ZNDVideos\\") + game : G);
    common::LogLine(QStringLiteral("Sending B2S D0 Event"));
    ctx_.posting.PostToDriver(QStringLiteral("*D0=1"));
}

void GameInit::setUpScreens(const QString& game) {
    // The definitions may be replaced while screens are created (a nested initialisation):
    // work on a copy of the records.
    const definitions::TZndInterface& defs = *ctx_.game.Definitions();
    std::vector<definitions::TZndScreen> screensOn;
    for (const definitions::TZndScreen& s : defs.tScreens)
        if (s.active != u"off") screensOn.push_back(s);
    const std::vector<definitions::TZndPlayList> playlists = defs.PlayLists;

    // Each screen is created the way the automation server's Init asks for one.
    const QString quotedGame = protocol::Quote(game);
    for (const definitions::TZndScreen& s : screensOn) {
        const QString text = protocol::Write(protocol::Writer::Init, {s.Number, quotedGame});
        common::LogLine(QStringLiteral("ZND Create Display") + text);
        services_.ProcessJSONMsg(text, false);
    }
    for (const definitions::TZndPlayList& p : playlists)
        for (const definitions::TZndScreen& s : screensOn)
            if (context::ScreenWindowApi* w = ctx_.screens.at(s.Number)) w->addPlayList(p.pFolder, p.Sort, p.Rest, p.Volume);
    for (const definitions::TZndScreen& s : screensOn)
        if (context::ScreenWindowApi* w = ctx_.screens.at(s.Number)) applyScreenMode(s, *w);
}

void GameInit::findGameScript(const QString& folder) {
    const QString js = common::ResolvePath(folder + QStringLiteral("\\zndscript_js.znd"));
    const QString vbs = common::ResolvePath(folder + QStringLiteral("\\zndscript_vbs.znd"));
    if (QFile::exists(js)) {
        common::LogLine(QStringLiteral("Java Script found... running "));
        startScript(js, QStringLiteral("JScript"));
    } else if (QFile::exists(vbs)) {
        common::LogLine(QStringLiteral("VBS Script found... running "));
        startScript(vbs, QStringLiteral("VBScript"));
    }
}

// Only one script runs. It starts from the event loop once the game-start text has been
// answered: its "StartUp" may wait on another program with events flowing, and the table's
// next commands come on the same connection. Another game may replace this one meanwhile:
// closing the game retires the host, which goes once the call returns.
void GameInit::startScript(const QString& path, const QString& language) {
    EndScript();
    auto* host = new script::TActiveScriptForm({ctx_.clock, scriptParams_, terminate_, scriptLimits_}, scriptOwner_);
    host->hide();
    host->setLanguage(language);
    host_ = host;
    ctx_.game.setScriptPath(path);
    ctx_.game.setScriptActive(true);
    host->StartScriptSoon(path);
}

void GameInit::applyScreenMode(const definitions::TZndScreen& s, context::ScreenWindowApi& w) {
    const QString& mode = s.active;
    if (mode == u"ForceOn") w.setScreenState(0);
    else if (mode == u"ForcePop" || mode == u"ForcePopBack") w.setScreenState(1);
    else if (mode == u"ForceHide" || mode == u"MusicOnly") w.setScreenState(2);
    else if (mode == u"Disable") w.setScreenState(3);
    else if (mode == u"JavaScript") {
        // The page's window is laid over the screen once it shows: the screen's final place.
        w.setScreenState(3);
        w.LaunchBrowserZnD();
    }
    else if (mode == u"ForceBack") {
        w.setScreenState(0);
        w.setForceFocus(false);
        w.setStayOnTop(false);
    }
    if (!s.customLocation.isEmpty()) w.CustomScreenSize(s.customLocation);
    if (mode == u"ForceOn") {
        w.setStayOnTop(true);
        w.bringToFront();
    } else if (mode == u"ForcePop") {
        w.setStayOnTop(true);
    }
    if (w.screenState() == 1) w.HideWindow();
    w.setTransparent(s.isTrans == 1);
    if (s.VolumeMax > 0) w.setVolumeMax(s.VolumeMax);
    if (!s.playlist.isEmpty()) {
        w.PlayListEx(s.playlist, s.playfile, 0, 0, definitions::paNormal, 0, QString());
        w.SetBackgroundFile(false);
    }
    w.setCaption((ctx_.modes.VantorMode ? QStringLiteral("VNTSCREEN") : QStringLiteral("ZNDSCREEN")) + QString::number(s.Number));
}

void GameInit::HandleTriggerData(const QString& text) {
    if (const std::optional<protocol::SwitchReport> report = protocol::ReadSwitchReport(text)) HandleTriggerData(*report);
}

void GameInit::HandleTriggerData(const protocol::SwitchReport& report) {
    if (!b2sReady_) return;
    const auto [letter, number, value] = report;
    ctx_.switches.Store(letter, number, value);
    // The script hears of every report, even one that repeats the stored value; its errors
    // stay in the script host, so the triggers still fire.
    if (ctx_.game.ScriptActive() && host_) host_->SendEvent(letter, number, value);
    engine_.MatchTriggers(ctx_.game.Definitions(), letter, number);
}

void GameInit::TickDelayedFires(int interval_ms) {
    ctx_.game.DelayedFires().Tick(interval_ms, [this](definitions::TZndEvent& r) { engine_.FireEvent(r, true); });
}

}  // namespace zindo::game
