#include "game/game_init.h"

#include <QFile>

#include "common/clock.h"
#include "common/paths.h"
#include "common/line_log.h"
#include "protocol/message_text.h"

namespace zindo::game {

GameInit::GameInit(B2SHost& host, const common::Clock& clock, screens::ScreenTable& screens, SwitchTables& tables)
    : host_(host), clock_(clock), screens_(screens), tables_(tables), engine_(*this, clock, tables, screens) {}

GameInit::~GameInit() { delayed_.Clear(); }

void GameInit::freeDefinitions() {
    // Pending firings point into the records: forget them first.
    delayed_.Clear();
    defs_.reset();
}

void GameInit::CloseGame() {
    freeDefinitions();
    gameScriptActive_ = false;
    scriptPath_.clear();
    hideForce_ = false;
}

void GameInit::B2SInitMsg(const QString& TN, const QString& RN) {
    const QString game = RN.isEmpty() ? TN : RN;
    const QString G = common::ExePath() + QStringLiteral("ZNDVideos\\") + game;
    common::LogLine(QStringLiteral("B2S IniTMsg ") + game);

    if (defs_) {
        if (common::NormalizeSeparators(G).compare(common::NormalizeSeparators(defs_->TableRootDir), Qt::CaseInsensitive) == 0) {
            common::LogLine(QStringLiteral("Same B2S... skipping b2s init"));
            return;
        }
        common::LogLine(QStringLiteral("New B2S... recreating"));
        freeDefinitions();
        host_.CloseAllDisplays();
    }
    gameScriptActive_ = false;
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
    defs_ = std::make_unique<definitions::TZndInterface>(G, clock_);
    if (!defs_->active) {
        defs_.reset();
        b2sReady_ = false;
        common::LogLine(QStringLiteral("B2s Error create... leaving"));
        return;
    }
    setUpScreens(game);
    b2sReady_ = true;
    findGameScript(defs_ ? defs_->EXEPath + QStringLiteral("ZNDVideos\\") + game : G);
    common::LogLine(QStringLiteral("Sending B2S D0 Event"));
    host_.SendSelfZnDMSG(QStringLiteral("*D0=1"));
}

void GameInit::setUpScreens(const QString& game) {
    // The definitions may be replaced while screens are created (a nested initialisation):
    // work on a copy of the records.
    std::vector<definitions::TZndScreen> screensOn;
    for (const definitions::TZndScreen& s : defs_->tScreens)
        if (s.active != u"off") screensOn.push_back(s);
    const std::vector<definitions::TZndPlayList> playlists = defs_->PlayLists;

    // Each screen is created the way the automation server's Init asks for one.
    const QString quotedGame = protocol::Quote(game);
    for (const definitions::TZndScreen& s : screensOn) {
        const QString text = protocol::Write(protocol::Writer::Init, {s.Number, quotedGame});
        common::LogLine(QStringLiteral("ZND Create Display") + text);
        host_.ProcessJSONMsg(text, false);
    }
    for (const definitions::TZndPlayList& p : playlists)
        for (const definitions::TZndScreen& s : screensOn)
            if (screens::ScreenWindowApi* w = screens_.at(s.Number)) w->addPlayList(p.pFolder, p.Sort, p.Rest, p.Volume);
    for (const definitions::TZndScreen& s : screensOn)
        if (screens::ScreenWindowApi* w = screens_.at(s.Number)) applyScreenMode(s, *w);
}

void GameInit::findGameScript(const QString& folder) {
    const QString js = common::ResolvePath(folder + QStringLiteral("\\zndscript_js.znd"));
    const QString vbs = common::ResolvePath(folder + QStringLiteral("\\zndscript_vbs.znd"));
    if (QFile::exists(js)) {
        common::LogLine(QStringLiteral("Java Script found... running "));
        scriptPath_ = js;
    } else if (QFile::exists(vbs)) {
        common::LogLine(QStringLiteral("VBS Script found... running "));
        scriptPath_ = vbs;
    }
}

void GameInit::applyScreenMode(const definitions::TZndScreen& s, screens::ScreenWindowApi& w) {
    const QString& mode = s.active;
    if (mode == u"ForceOn") w.setScreenState(0);
    else if (mode == u"ForcePop" || mode == u"ForcePopBack") w.setScreenState(1);
    else if (mode == u"ForceHide" || mode == u"MusicOnly") w.setScreenState(2);
    else if (mode == u"Disable" || mode == u"JavaScript") w.setScreenState(3);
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
    w.setCaption((host_.VantorMode() ? QStringLiteral("VNTSCREEN") : QStringLiteral("ZNDSCREEN")) + QString::number(s.Number));
}

void GameInit::HandleTriggerData(const QString& text) {
    if (!b2sReady_ || text.size() < 2) return;
    const QChar letter = text[1];
    // The "=" is looked for from the third character up to, not including, the last one.
    qsizetype eq = -1;
    for (qsizetype i = 2; i < text.size() - 1; ++i) {
        if (text[i] == u'=') {
            eq = i;
            break;
        }
    }
    if (eq < 0) return;
    bool ok = false;
    int number = text.mid(2, eq - 2).toInt(&ok);
    if (!ok) number = -1;
    int value = text.mid(eq + 1).toInt(&ok);
    if (!ok) value = -1;
    if (number < 0 || number > 2024) return;
    if (value < 0 || value > 255) value = 0;
    tables_.Store(letter, number, static_cast<uint8_t>(value));
    // The game script hears of every report once the script host exists.
    engine_.MatchTriggers(defs_.get(), letter, number);
}

void GameInit::TickDelayedFires(int interval_ms) {
    delayed_.Tick(interval_ms, [this](definitions::TZndEvent& r) { engine_.FireEvent(r, true); });
}

void GameInit::PlaySoundTrigger(const QString& name, const QString& position, int volume) {
    host_.PlaySoundTrigger(name, position, volume);
}

void GameInit::AddDelayedFire(definitions::TZndEvent* record) {
    delayed_.Add(record);
    host_.EnableMsgQTimer();
}

void GameInit::AppendMemo(const QString& line) { host_.AppendMemo(line); }

bool GameInit::DebugMemo() const { return host_.DebugMemo(); }

}  // namespace zindo::game
