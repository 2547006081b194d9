/*
 * Finds the current game's trigger records that name a reported switch and fires those whose
 * conditions hold. MatchTriggers picks the candidates, matchOne tests each with ConditionsHold,
 * and FireEvent either parks a record with a negative Rest on the session's delayed list, to be
 * fired again with immediate true, or passes it through the counter and cool-down gates to a sound
 * or a playlist play.
 */
#include "game/trigger_engine.h"

#include <climits>

#include "common/clock.h"
#include "common/line_log.h"
#include "context/driver_context.h"
#include "context/driver_services.h"

namespace zindo::game {

TriggerEngine::TriggerEngine(context::DriverContext& ctx, context::DriverServices& services)
    : ctx_(ctx), services_(services) {}

// Counts holding conditions in slot order, and a missing or different value ends the count. With
// eNumChecks 2 and the first counted slot failing, the count stays 0 and nothing fires. A record
// whose letters all lack tables never fires.
bool TriggerEngine::ConditionsHold(const definitions::TZndEvent& record) const {
    int count = 0;
    for (int i = 0; i < definitions::TZndEvent::kMaxChecks; ++i) {
        const QChar letter = record.eType[static_cast<size_t>(i)];
        if (definitions::SwitchTables::LetterIndex(letter) < 0) continue;
        const std::optional<uint8_t> value = ctx_.switches.Value(letter, record.eSwitch[static_cast<size_t>(i)]);
        if (!value || *value != record.eValue[static_cast<size_t>(i)]) break;
        ++count;
    }
    return count > 0 && count == record.eNumChecks;
}

void TriggerEngine::matchOne(definitions::TZndEvent& record) {
    if (!ConditionsHold(record)) return;
    FireEvent(record, false);
    ctx_.log.Memo(QStringLiteral("****Fired:   ") + record.Des);
}

void TriggerEngine::MatchTriggers(definitions::TZndInterface* defs, QChar letter, int number) {
    if (!defs) return;
    if (number < 0) {
        // Not covered by the index (its key holds a "-"): the plain substring search.
        const QString key = definitions::SwitchIndex::Key(letter, number);
        for (const std::unique_ptr<definitions::TZndEvent>& e : defs->tEvents)
            if (e->eSwitchALL.contains(key)) matchOne(*e);
        return;
    }
    for (uint32_t i : defs->SwitchNameIndex().Find(letter, number)) matchOne(*defs->tEvents[i]);
}

// Negated in 64 bits so INT_MIN cannot overflow: -5 gives 5000 ms, -250 gives 250 ms, and INT_MIN
// clamps to INT_MAX.
int TriggerEngine::DelayMsForRest(int rest) {
    const int64_t magnitude = -static_cast<int64_t>(rest);
    const int64_t ms = rest <= -99 ? magnitude : magnitude * 1000;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

void TriggerEngine::FireEvent(definitions::TZndEvent& record, bool immediate) {
    context::ScreenWindowApi* screen = ctx_.screens.at(record.ScreenN);
    // A record without a screen or playlist is dropped before any delay is queued.
    if (!screen || record.playlist.isEmpty()) return;

    if (!immediate && record.Rest < 0) {
        if (record.FireDelayMS > 0) return;  // a firing of this record is already pending
        record.FireDelayMS = DelayMsForRest(record.Rest);
        ctx_.game.DelayedFires().Add(&record);
        services_.EnableMsgQTimer();
        return;
    }

    const int coolDown_s = record.Rest >= 0 ? record.Rest : 0;

    // With Counter 3, successive attempts give ResetCounter 1 (plays), 2 (skipped), 3 reset to 0
    // (skipped), then 1 again.
    if (record.Counter > 0) {
        record.ResetCounter += 1;
        if (record.ResetCounter >= record.Counter) {
            record.ResetCounter = 0;
            return;
        }
        if (record.ResetCounter > 1) return;
    }

    const int64_t now_ms = ctx_.clock.monotonicMs();
    // Whole seconds since the last play: with Rest 5, a play 4.9 s ago gives 4, so this one is
    // skipped.
    if (coolDown_s > 0 && (now_ms - record.LastPlayed_ms) / 1000 < coolDown_s) return;

    // The sound path leaves LastPlayed_ms unchanged.
    if (record.PlayType == definitions::paPlaySSF) {
        ctx_.sound.PlaySoundTrigger(record.playfile, record.Des, record.Volume);
        return;
    }
    if (record.useDefs == 1) {
        screen->PlayList(record.playlist, record.playfile);
        record.LastPlayed_ms = now_ms;
        return;
    }
    const bool started = screen->PlayListEx(record.playlist, record.playfile, record.Volume, record.priority,
                                            record.PlayType, record.Length, QString());
    if (started) {
        common::LogLine(QStringLiteral("B2S Event Fired ** ") + record.Des);
        if (ctx_.log.DebugMemo) ctx_.log.Memo(QStringLiteral("PlayFile: ") + record.Des);
    }
    // Stamped even when PlayListEx did not start, so a refused play still begins a cool-down.
    record.LastPlayed_ms = now_ms;
}

}  // namespace zindo::game
