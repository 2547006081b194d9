#!/usr/bin/env bash
# Part 7 of the demo, run by demo.sh inside a private session bus: the ScriptGame's script
# (VBScript, then the same in JScript) counts switch W25, keeps the best count in a file and
# shows both in a label on screen 2. A table started through the automation server sends the
# switch reports; the game is played twice so the best count survives a restart.
# Arguments: BIN OUT GAME LANGUAGE... (vbs or js); ZINDO_HOME and DISPLAY are set.
set -euo pipefail
BIN=$1 OUT=$2 SG=$3
shift 3
say() { echo "demo: $*"; }

"$BIN/ZindoPlayer" /regserver
shot() {  # shot SCREEN NAME
  local geo x y w h
  geo="$(xwininfo -name "ZNDSCREEN$1" 2>/dev/null)" || { say "no window for screen $1"; return; }
  x=$(awk '/Absolute upper-left X/{print $4}' <<<"$geo"); y=$(awk '/Absolute upper-left Y/{print $4}' <<<"$geo")
  w=$(awk '/Width:/{print $2}' <<<"$geo"); h=$(awk '/Height:/{print $2}' <<<"$geo")
  ffmpeg -loglevel error -y -f x11grab -video_size "${w}x${h}" -i "$DISPLAY+$x,$y" -frames:v 1 "$OUT/$2.png"
  say "  screenshot $OUT/$2.png"
}
# play LANGUAGE ROUND HITS: one game as a table plays it, then the driver is closed.
play() {
  local lang=$1 round=$2 hits=$3
  {
    echo 'B2SInit "" ScriptGame'
    for _ in $(seq 1 "$hits"); do echo 'B2SData W25 1'; echo 'B2SData W25 0'; done
    sleep 3
  } | "$BIN/zindo-ctl" - > /dev/null &
  local table=$!
  sleep 2.5
  shot 2 "7-script-$lang-round$round-screen2"
  wait $table
  # The script's own automation object keeps the driver counted: close it as the last client.
  "$BIN/zindo-msg" send ZindoDisplayMain ZNDX > /dev/null 2>&1 || true
  for _ in $(seq 1 50); do "$BIN/zindo-msg" send ZindoDisplayMain HI > /dev/null 2>&1 || break; sleep 0.2; done
  # The next game starts a new server: wait until this one has gone from the bus.
  for _ in $(seq 1 50); do
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.NameHasOwner \
      org.zindo.ZindoPlayer 2>/dev/null | grep -q true || break
    sleep 0.2
  done
  say "  best count kept in the game folder: $(tr -d '\r' < "$SG/highscore.txt")"
}
for lang in "$@"; do
  rm -f "$SG/highscore.txt" "$SG"/zndscript_*.znd
  cp "$(dirname "$0")/demo-scripts/highscore.$lang" "$SG/zndscript_$lang.znd"
  say "the $lang script: 5 hits, then a restart and 3 hits (the best stays 5)"
  play "$lang" 1 5
  play "$lang" 2 3
done
"$BIN/ZindoPlayer" /unregserver
