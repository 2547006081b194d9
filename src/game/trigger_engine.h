// Trigger matching and firing: when a switch is reported, every trigger record of the current
// game that names the switch is tested against SwitchTables, and a record whose conditions all
// hold fires a playlist play on its screen, a positional sound, or a delayed firing.
// Driver window thread only; TriggerEngine owns nothing (records and the delayed list belong to
// the game session, windows to the screen table, the tables to the driver context).
#pragma once

#include <QChar>
#include <QString>

#include "definitions/game_definitions.h"

namespace zindo::context {
class DriverContext;
class DriverServices;
}

namespace zindo::game {

class TriggerEngine {
public:
    // ctx gives the switch tables, the screen table, the running game (its delayed firings),
    // the sound, the clock and the debug view; services the delay-queue timer.
    TriggerEngine(context::DriverContext& ctx, context::DriverServices& services);

    // Called after a value for (letter, number) was stored (or for a letter without a table).
    // Tests and fires every record of defs whose condition text contains letter + number + ","
    // in file order; nothing when defs is null.
    void MatchTriggers(definitions::TZndInterface* defs, QChar letter, int number);

    // Fires one record: immediate false from matching, true when its delay ran out.
    void FireEvent(definitions::TZndEvent& record, bool immediate);

    // True when every prepared condition holds (checking stops at the first one that fails;
    // a condition whose letter has no table is passed over uncounted).
    bool ConditionsHold(const definitions::TZndEvent& record) const;

    // Milliseconds a negative Rest waits: -1..-98 are seconds, -99 and below milliseconds.
    static int DelayMsForRest(int rest);

private:
    void matchOne(definitions::TZndEvent& record);

    context::DriverContext& ctx_;
    context::DriverServices& services_;
};

}  // namespace zindo::game
