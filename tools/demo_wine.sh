#!/usr/bin/env bash
# Part 9 of the demo, run by demo.sh inside a private session bus: a table script written for
# Windows, run by Wine's own cscript in a Wine prefix of the build tree, creates the automation
# object through COM (zindo-wine installed it under its ProgID), starts a game, plays its
# background on screen 2 and puts a label over it; the screenshot is taken while it runs, and
# the script's end releases the object (the driver and the server end).
# Arguments: BIN OUT GAME PREFIX; ZINDO_HOME, ZINDO_RUNTIME_DIR and DISPLAY are set.
set -euo pipefail
BIN=$1 OUT=$2 WG=$3 PREFIX=$4
say() { echo "demo: $*"; }
export WINEPREFIX="$PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -d "$PREFIX/drive_c/windows/system32" ]; then
  say "  making the Wine prefix $PREFIX (once)"
  wineboot --init > /dev/null 2>&1
fi
"$BIN/zindo-wine" install --prefix "$PREFIX" | sed 's/^/demo:   /'
script="$OUT/9-table.vbs"
# A table script as written on Windows (CRLF); Wine's cscript has no WScript.Sleep, ping waits.
# The 4-second clip is made the screen's background, so it loops while the screenshot is taken.
printf '%s\r\n' \
  'Set Zindo = CreateObject("ZindoPlayer.PinDisplay")' \
  'Set sh = CreateObject("WScript.Shell")' \
  'Zindo.B2SInit "Wine Table", "WineGame"' \
  'Zindo.Init 2, "WineGame"' \
  'Zindo.playlistadd 2, "Background", 0, 0' \
  'Zindo.playlistplayex 2, "Background", "", 100, 1' \
  'Zindo.SetBackGround 2, 1' \
  'Zindo.LabelInit 2' \
  'Zindo.LabelNew 2, "wine", "DejaVu Sans", 8, 65535, 0, 1, 1, 0, 0, 0, 1' \
  'Zindo.LabelSet 2, "wine", "A Windows script under Wine", 1, "{'"'"'mt'"'"':2,'"'"'bold'"'"':1}"' \
  'WScript.Echo "Zindo " & Zindo.GetVersion() & ", screen 2 playing: " & Zindo.isPlaying(2)' \
  'sh.Run "ping -n 6 127.0.0.1", 0, True' > "$script"
# The 64-bit cscript: "wine" starts 32-bit programs first where Wine's 32-bit side is there.
wine64=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || echo wine)
"$wine64" cscript //nologo "Z:${script//\//\\}" 2> "$OUT/wine-stderr.log" | sed 's/^/demo:   cscript: /' &
table=$!
sleep 5
geo="$(xwininfo -name ZNDSCREEN2 2>/dev/null)" || { say "no window for screen 2"; wait $table; exit 0; }
x=$(awk '/Absolute upper-left X/{print $4}' <<<"$geo"); y=$(awk '/Absolute upper-left Y/{print $4}' <<<"$geo")
w=$(awk '/Width:/{print $2}' <<<"$geo"); h=$(awk '/Height:/{print $2}' <<<"$geo")
ffmpeg -loglevel error -y -f x11grab -video_size "${w}x${h}" -i "$DISPLAY+$x,$y" -frames:v 1 "$OUT/9-wine-vbscript-screen2.png"
say "  screenshot $OUT/9-wine-vbscript-screen2.png"
wait $table
for _ in $(seq 1 100); do "$BIN/zindo-msg" send ZindoDisplayMain HI > /dev/null 2>&1 || break; sleep 0.2; done
say "  the script ended: its object was released and the driver closed"
wineserver -k 2> /dev/null || true
