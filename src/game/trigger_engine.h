// Trigger matching and firing: when a switch is reported, every trigger record of the current
// game that names the switch is tested against SwitchTables, and a record whose conditions all
// hold fires a playlist play on its screen, a positional sound, or a delayed firing.
// Driver window thread only; TriggerEngine owns nothing (records belong to TZndInterface,
// windows to the screen table, the delayed list and the memo view to the driver core).
#pragma once

#include <QChar>
#include <QString>

#include "definitions/game_definitions.h"
#include "game/switch_tables.h"
#include "screens/screen_table.h"

namespace zindo::common {
class Clock;
}

namespace zindo::game {


// What firing needs from the driver core and the sound mixer.
class TriggerFiringHost {
public:
    virtual ~TriggerFiringHost() = default;
    // The mixer's sound trigger; position is the record's "x,y,z" text as written in the file
    // (the mixer plays nothing when it has fewer than three fields).
    virtual void PlaySoundTrigger(const QString& name, const QString& position, int volume) = 0;
    // Appends the record to DelayedFireList and enables msgQTimer when it is not running.
    // The record's FireDelayMS is already set.
    virtual void AddDelayedFire(definitions::TZndEvent* record) = 0;
    // Appends one line to the main window's memo view (shown or not: the host decides).
    virtual void AppendMemo(const QString& line) = 0;
    // The driver's DebugMemo flag.
    virtual bool DebugMemo() const = 0;
};

class TriggerEngine {
public:
    TriggerEngine(TriggerFiringHost& host, const common::Clock& clock, SwitchTables& tables, screens::ScreenTable& screens);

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

    TriggerFiringHost& host_;
    const common::Clock& clock_;
    SwitchTables& tables_;
    screens::ScreenTable& screens_;
};

}  // namespace zindo::game
