// The display driver's context: everything its parts share, in named sections. The program
// builds one at start and hands it by reference to the main window, the dispatcher, game
// start-up and every screen window; tests build their own. Window thread only (the sound
// system keeps its own threads behind its interface).
//
// Lifetimes are those of the driver: the switch tables, the label defaults, the random
// generator and the sound system live for the whole run and are never reset; the game section
// follows one game (opened by a game initialisation, closed by closing all displays). The
// context owns every section; the screen table only points at windows, which the context
// deletes when it goes.
#pragma once

#include <random>

#include "context/desktop_access.h"
#include "context/direct_output.h"
#include "context/driver_log.h"
#include "context/driver_modes.h"
#include "context/game_session.h"
#include "context/posting.h"
#include "context/screen_table.h"
#include "definitions/switch_tables.h"
#include "overlay/font_object.h"
#include "sound/sound_system.h"

namespace zindo::common {
class Clock;
}

namespace zindo::context {

class DriverContext {
public:
    // sound: where the sound system reads its settings and whether it opens a device.
    explicit DriverContext(common::Clock& clock, sound::SoundSystemOptions sound = {});
    // Deletes the windows still in the screen table, closes the game and shuts the sound down.
    ~DriverContext();
    DriverContext(const DriverContext&) = delete;
    DriverContext& operator=(const DriverContext&) = delete;

    // ---- Clock: time and timers of every part.
    common::Clock& clock;

    // ---- Screen table: the 20 screen windows and how one is made and freed.
    ScreenTable screens;

    // ---- Modes: front-end menu, configuration, shutdown, first run, current game name.
    DriverModes modes;

    // ---- Posting: status texts to the automation server, commands to the driver itself.
    Posting posting;

    // ---- Line log: the log file and the main window's debug view.
    DriverLog log;

    // ---- Sound: the audio engines, the effect mixer and the game's sounds. Opened once (it
    // keeps itself from opening twice), by the first screen given a game or the first player.
    sound::SoundSystem sound;

    // ---- Switches: the last value of every table switch, kept across games.
    definitions::SwitchTables switches;

    // ---- Labels: the defaults new labels of every overlay take.
    overlay::LabelDefaults labelDefaults;

    // ---- Random: the generator behind playlist shuffling, seeded once from the clock.
    std::mt19937 random;

    // ---- Game: the running game's definitions, fonts, sounds and script.
    GameSession game;

    // ---- DirectOutput: the link to the feedback-device framework and its initialised flag,
    // one for the whole run.
    DirectOutput directOutput;

    // ---- Desktop: other programs' windows and the programs the screens start.
    DesktopAccess desktop;
};

}  // namespace zindo::context
