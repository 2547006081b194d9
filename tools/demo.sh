#!/usr/bin/env bash
# The Zindo demo. Builds a small demo game (test-pattern videos with the screen number burnt
# in, a looping background with a tone, a still picture, an effect sound and the three
# definition files), starts the display driver on an X server (Xvfb when there is no display),
# drives the game as a table would, puts labels over the video (a score counting up, a two-line
# caption, an outlined label, an animated GIF, a second page; then a label sliding in, a counting
# score and a fade; then the labels fading in with the video), shows a frame picture around a
# video and a screen cut to a shape mask, shows
# each full-screen effect of the OpenGL panel over the background video (the zindo-effects-demo
# helper), plays a game whose script (VBScript, then JScript) keeps a high score in a label,
# starts another program (a window of known title and colour) over a screen with FN 16, lets a
# Windows table script run by Wine's cscript drive screen 2 through COM, and saves a screenshot
# of each screen window to demo-out/.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="$ROOT/build/bin"
OUT="$ROOT/demo-out"

# shellcheck source=env.sh
source "$ROOT/tools/env.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${ZINDO_DEMO_IN_XVFB:-}" ]; then
  export ZINDO_DEMO_IN_XVFB=1
  exec "${ZINDO_XVFB[@]}" "$0" "$@"
fi

export ZINDO_HOME="$ROOT/demo-home"
zindo_runtime_env demo
export QT_QPA_PLATFORM=xcb
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
GAME="$ZINDO_HOME/ZNDVideos/DemoGame"

say() { echo "demo: $*"; }
send() { "$BIN/zindo-msg" send ZindoDisplayMain "$1"; }

# --- the demo game -------------------------------------------------------------------------
rm -rf "$ZINDO_HOME" "$OUT"
mkdir -p "$GAME"/{Attract,Background,Interrupt,Delayed,Still,ZNDSOUNDS} "$OUT"
clip() {  # clip FILE SECONDS COLOUR TEXT [tone-frequency]
  local file=$1 secs=$2 colour=$3 text=$4 tone=${5:-}
  local audio=(-an)
  local inputs=(-f lavfi -i "color=c=$colour:s=640x360:r=30:d=$secs")
  if [ -n "$tone" ]; then
    inputs+=(-f lavfi -i "sine=frequency=$tone:duration=$secs")
    audio=(-c:a aac -shortest)
  fi
  ffmpeg -loglevel error -y "${inputs[@]}" \
    -vf "drawtext=fontfile=$FONT:text='$text':fontcolor=white:fontsize=48:x=(w-tw)/2:y=(h-th)/2" \
    -c:v libx264 -pix_fmt yuv420p -preset ultrafast "${audio[@]}" "$file"
}
say "generating the demo game in $GAME"
clip "$GAME/Attract/splash.mp4" 3 blue "SCREEN 0 SPLASH"
clip "$GAME/Background/loop.mp4" 4 0x404040 "SCREEN 2 BACKGROUND" 330
clip "$GAME/Interrupt/priority.mp4" 3 red "SCREEN 2 PRIORITY 5"
clip "$GAME/Delayed/delayed.mp4" 3 green "SCREEN 1 DELAYED"
# The screen setup's test clip ("ZindoDisplay /config" plays it), in the program folder.
clip "$ZINDO_HOME/ZindoPlayer.mp4" 5 navy "ZINDO SETUP TEST"
ffmpeg -loglevel error -y -f lavfi -i "color=c=purple:s=640x360" -frames:v 1 \
  -vf "drawtext=fontfile=$FONT:text='SCREEN 1 STILL':fontcolor=white:fontsize=48:x=(w-tw)/2:y=(h-th)/2" \
  "$GAME/Still/still.png"
# An animated GIF for a picture label: a test pattern turning through the hues, ten frames a
# second.
ffmpeg -loglevel error -y -f lavfi -i "testsrc=s=96x96:r=10:d=2,hue=H=PI*t" "$GAME/spinner.gif"
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=220:duration=0.4" -ar 48000 -ac 1 -c:a pcm_s16le \
  "$GAME/ZNDSOUNDS/boom.wav"

printf 'Number,Description,Playlist,PlayFile,Trans,Mode,VolumeMax,Location\r\n0,"Topper",,,0,Show,100,\r\n1,"DMD",Still,,0,Show,100,\r\n2,"Backglass",Background,,0,Show,100,\r\n' \
  > "$GAME/screens.znd"
printf 'Screen,Folder,Description,Sort,Rest,Volume,Priority\r\n0,Attract,splash,0,0,100,0\r\n1,Still,still,0,0,100,0\r\n1,Delayed,delayed,0,0,100,0\r\n2,Background,loop,0,0,100,0\r\n2,Interrupt,priority,0,0,100,0\r\n' \
  > "$GAME/playlists.znd"
printf 'Id,Active,Description,Trigger,Screen,Playlist,File,Volume,Priority,Length,Counter,Rest,PlayType,UseDefs\r\n' > "$GAME/triggers.znd"
printf '1,1,"splash on 0",W25,0,Attract,,100,1,0,0,0,normal,0\r\n' >> "$GAME/triggers.znd"
printf '2,1,"priority on 2",W30,2,Interrupt,,100,5,0,0,0,normal,0\r\n' >> "$GAME/triggers.znd"
printf '3,1,"delayed on 1",W40,1,Delayed,,100,1,0,0,-2,normal,0\r\n' >> "$GAME/triggers.znd"
printf '4,1,"-10,0,-5",W50,0,Attract,boom.wav,100,0,0,0,0,PlaySSF,0\r\n' >> "$GAME/triggers.znd"

# Screen places on the 1920 x 1080 desktop.
printf '[INFO]\r\nScreenXPos=0\r\nScreenYPos=0\r\nScreenWidth=640\r\nScreenHeight=360\r\n[INFO1]\r\nScreenXPos=660\r\nScreenYPos=0\r\nScreenWidth=640\r\nScreenHeight=360\r\n[INFO2]\r\nScreenXPos=0\r\nScreenYPos=400\r\nScreenWidth=960\r\nScreenHeight=540\r\n' \
  > "$ZINDO_HOME/ZindoPlayer.ini"
# Screens 3 to 5 (part 4): 4 lies exactly over 3, 5 beside them.
printf '[INFO3]\r\nScreenXPos=1000\r\nScreenYPos=420\r\nScreenWidth=640\r\nScreenHeight=360\r\n[INFO4]\r\nScreenXPos=1000\r\nScreenYPos=420\r\nScreenWidth=640\r\nScreenHeight=360\r\n[INFO5]\r\nScreenXPos=1320\r\nScreenYPos=0\r\nScreenWidth=560\r\nScreenHeight=315\r\n' \
  >> "$ZINDO_HOME/ZindoPlayer.ini"
: > "$ZINDO_HOME/ZINDODebug.LOG"   # the marker switches the driver's line log on

# --- the driver ----------------------------------------------------------------------------
answers="$ZINDO_RUNTIME_DIR/answers.txt"
"$BIN/zindo-msg" listen ZNDMainForm > "$answers" &
listener=$!
driver=
cleanup() {
  kill $listener 2>/dev/null || true
  [ -n "$driver" ] && kill "$driver" 2>/dev/null || true
  rm -rf "$ZINDO_RUNTIME_DIR"
}
trap cleanup EXIT

say "starting ZindoDisplay (home $ZINDO_HOME, display $DISPLAY)"
"$BIN/ZindoDisplay" /zndplayer 2> "$OUT/driver-stderr.log" &
driver=$!
for _ in $(seq 1 100); do
  grep -q DriverStartedX "$answers" 2>/dev/null && break
  sleep 0.1
done
say "the driver announced itself: $(head -n1 "$answers")"
send HI
sleep 0.2
say "answer to HI: $(sed -n 2p "$answers")"
send ZNDC

shot() {  # shot SCREEN NAME: grabs the window of that screen from the X server
  local geo x y w h
  geo="$(xwininfo -name "ZNDSCREEN$1" 2>/dev/null)" || { say "no window for screen $1"; return; }
  x=$(awk '/Absolute upper-left X/{print $4}' <<<"$geo"); y=$(awk '/Absolute upper-left Y/{print $4}' <<<"$geo")
  w=$(awk '/Width:/{print $2}' <<<"$geo"); h=$(awk '/Height:/{print $2}' <<<"$geo")
  ffmpeg -loglevel error -y -f x11grab -video_size "${w}x${h}" -i "$DISPLAY+$x,$y" -frames:v 1 "$OUT/$2.png"
  say "  screenshot $OUT/$2.png"
}

# --- 1. screens opened by hand, as a table script without definition files would -----------
say "part 1: screens 0, 1, 2 opened with type-1 messages, playlists added with type-20 messages"
for s in 0 1 2; do
  send "{\"mt\":1, \"SN\":$s, \"root\": \"DemoGame\"}"
  for pl in Attract Background Interrupt Delayed Still; do
    send "{\"mt\":20, \"SN\":$s, \"play\":\"$pl\",\"Sort\":0,\"Rest\":0}"
  done
done
send '{"mt":22, "SN":0, "play":"Attract","file":"splash.mp4","Vol":100,"Force":1}'
send '{"mt":22, "SN":1, "play":"Still","file":"still.png","Vol":100,"Force":1}'
say "screen 2: the background loop (play type SetBG)"
send '{"mt":32, "SN":2, "play":"Background","file":"loop.mp4","Vol":100,"priort":0,"playt":6,"sec":0,"spec":""}'
sleep 1.5
for s in 0 1 2; do shot $s "1-manual-screen$s"; done
say "screen 2: a priority-5 clip interrupts the background"
send '{"mt":22, "SN":2, "play":"Interrupt","file":"priority.mp4","Vol":100,"Force":5}'
sleep 1
shot 2 "1-manual-interrupted-screen2"
sleep 3
say "screen 2: the clip ended and the background returned"
shot 2 "1-manual-background-again-screen2"

# --- 2. the same game started from its definition files, driven by trigger data -----------
say "part 2: the game from its definition files: one type-1000 message (it replaces the windows of part 1)"
send '{"mt":1000, "SN":0, "TN":"Demo Table", "RN":"DemoGame"}'
sleep 2.5
say "screens 0, 1, 2 open; screen 2 loops its background, screen 1 shows its still"
for s in 0 1 2; do shot $s "2-start-screen$s"; done

say "table: *W25=1 fires the splash on screen 0"
send '*W25=1'
say "table: *W30=1 interrupts screen 2's background with a priority-5 clip"
send '*W30=1'
say "table: *W40=1 fires screen 1's clip two seconds later"
send '*W40=1'
say "table: *W50=1 plays boom.wav at the left rear"
send '*W50=1'
sleep 1
for s in 0 2; do shot $s "2-triggered-screen$s"; done
sleep 2
shot 1 "2-delayed-screen1"
sleep 2.5
say "the priority clip ended: the background returns on screen 2"
shot 2 "2-background-again-screen2"

# --- 3. labels over the video ---------------------------------------------------------------
say "part 3: labels on screen 2 over its background video"
label() {  # label NAME SIZE COLOUR XALIGN YALIGN XMARGIN YMARGIN PAGE
  send "{\"mt\":201,\"SN\":2,\"l\":\"$1\",\"f\":\"DejaVu Sans\",\"sz\":$2,\"color\":$3,\"angle\":0,\"xA\":$4,\"yA\":$5,\"xM\":$6,\"yM\":$7,\"pN\":$8,\"Vis\":1}"
}
setlabel() {  # setlabel NAME CAPTION [SPECIAL]
  send "{\"mt\":202,\"SN\":2,\"l\":\"$1\",\"c\":\"$2\",\"vis\":1,\"sp\":\"${3:-}\"}"
}
send '{"mt":200, "SN":2}'
label score 14 255 1 0 0 4 0            # red, centred at the top
label caption 9 16777215 0 2 3 96 0     # white, two lines at the bottom left
label bonus 11 65535 2 1 97 0 0         # yellow with a black outline, right
label spinner 10 0 0 1 3 0 0            # the animated GIF, left
label round 16 65280 1 1 0 0 1          # green, only on page 1
setlabel caption "BALL 1~PLAYER 2"
setlabel bonus "BONUS" '{\"mt\":2,\"outline\":1,\"shadowcolor\":0,\"xoffpix\":3,\"yoffpix\":3}'
setlabel bonus "BONUS X2"
setlabel spinner "spinner.gif" '{\"mt\":2,\"anistart\":100}'
setlabel round "EXTRA BALL"
for score in 1000 2000 3000 4000 5000; do
  setlabel score "SCORE $score"
  sleep 0.3
  if [ "$score" = 1000 ]; then shot 2 "3-labels-score1000-screen2"; fi
done
shot 2 "3-labels-score5000-screen2"
say "page 1 for two seconds (type 204), then page 0 again"
send '{"mt":204,"SN":2,"pN":1,"sec":2,"sp":""}'
sleep 0.5
shot 2 "3-labels-page1-screen2"
sleep 2.5
shot 2 "3-labels-page0-again-screen2"

# --- 4. label animations (a label's special with "mt" 1) ------------------------------------
say "part 4: label animations on screen 2: a label sliding in, a counting score, a fade"
label jackpot 12 16776960 0 1 0 45 0    # cyan, slides in from the left (cubic out)
label points 10 65535 1 1 0 72 0        # yellow, counts up
setlabel jackpot "JACKPOT" "{'mt':1,'at':2,'len':4000,'mlen':1500,'tt':5,'xps':-1,'xpe':30,'yps':0,'ype':0}"
sleep 0.3
shot 2 "4-anim-sliding-screen2"
setlabel points "0" "{'mt':1,'at':4,'len':3500,'mlen':2500,'hstart':95,'hend':110,'pspeed':1,'numstart':0,'numend':1250000,'numformat':1}"
sleep 1.2
shot 2 "4-anim-slid-counting-screen2"
sleep 2.6
setlabel points " 1,250,000 "
setlabel bonus '`u`' "{'mt':1,'at':5,'len':2000,'astart':255,'aend':0}"
sleep 1
shot 2 "4-anim-counted-fading-screen2"
sleep 1.5
shot 2 "4-anim-done-screen2"
say "a slow fade-in (type 301 FN 55: step 6 every 50 ms) of the next clip on screen 2: the labels fade in with the video"
send '{"mt":301, "SN":2, "FN":55, "FS":6}'
send '{"mt":21, "SN":2, "play":"Interrupt"}'
sleep 0.6
shot 2 "4-fade-in-labels-with-video-screen2"
sleep 2
shot 2 "4-faded-in-screen2"
send '{"mt":301, "SN":2, "FN":55, "FS":255}'

# --- 5. a frame picture around the video and a shape-masked screen -------------------------
say "part 5: a second game with a framed screen and a shaped screen (type 1000 again)"
SHAPES="$ZINDO_HOME/ZNDVideos/ShapesGame"
mkdir -p "$SHAPES"/{Pattern,Inner,ZNDFRAMES,ZNDSHAPES}
clip "$SHAPES/Pattern/pattern.mp4" 8 0x206040 "SCREEN 3 BEHIND"
clip "$SHAPES/Inner/inner.mp4" 8 navy "SCREEN 4 AND 5"
# The frame: orange with a dark edge where the (smaller) video area ends.
ffmpeg -loglevel error -y -f lavfi -i "color=c=orange:s=560x315" -frames:v 1 \
  -pix_fmt rgb24 -vf "drawbox=x=60:y=32:w=440:h=251:color=0x402000:t=10" "$SHAPES/ZNDFRAMES/frame.png"
# The mask: magenta (the key colour, cut away) around a white ellipse.
ffmpeg -loglevel error -y -f lavfi -i "color=c=white:s=160x90" -frames:v 1 -pix_fmt bgr24 \
  -vf "format=rgb24,geq=r='255':g='if(lte(pow((X-80)/72,2)+pow((Y-45)/40,2),1),255,0)':b='255'" \
  "$SHAPES/ZNDSHAPES/ellipse.bmp"
printf 'Number,Description,Playlist,PlayFile,Trans,Mode,VolumeMax,Location\r\n3,"Behind",Pattern,,0,Show,100,\r\n4,"Shaped",Inner,,0,Show,100,\r\n5,"Framed",Inner,,0,Show,100,"99,12,12,76,76"\r\n' \
  > "$SHAPES/screens.znd"
printf 'Screen,Folder,Description,Sort,Rest,Volume,Priority\r\n3,Pattern,p,0,0,100,0\r\n4,Inner,i,0,0,100,0\r\n4,ZNDSHAPES,s,0,0,100,0\r\n5,Inner,i,0,0,100,0\r\n5,ZNDFRAMES,f,0,0,100,0\r\n' \
  > "$SHAPES/playlists.znd"
printf 'Id,Active,Description,Trigger,Screen,Playlist,File,Volume,Priority,Length,Counter,Rest,PlayType,UseDefs\r\n' > "$SHAPES/triggers.znd"
send '{"mt":1000, "SN":0, "TN":"Shapes Table", "RN":"ShapesGame"}'
sleep 2.5
for s in 4 5; do shot $s "5-before-screen$s"; done
say "screen 5: a ZNDFRAMES picture around its video area"
send '{"mt":22, "SN":5, "play":"ZNDFRAMES","file":"frame.png","Vol":100,"Force":1}'
say "screen 4: a ZNDSHAPES mask cuts it to an ellipse; screen 3 shows around it"
send '{"mt":22, "SN":4, "play":"ZNDSHAPES","file":"ellipse.bmp","Vol":100,"Force":1}'
sleep 1
for s in 4 5; do shot $s "5-shaped-framed-screen$s"; done

send ZNDX
say "disconnected (ZNDX)"
if wait "$driver"; then
  say "the driver ended with exit code 0 after the last connection closed"
else
  say "the driver ended with exit code $?" >&2
fi
driver=

# --- 6. the panel effects ------------------------------------------------------------------
say "part 6: each full-screen effect of the OpenGL panel over the background video on one screen"
if "$BIN/zindo-effects-demo" "$GAME/Background/loop.mp4" "$OUT" > "$ZINDO_RUNTIME_DIR/effects.txt" \
     2> "$OUT/effects-demo-stderr.log"; then
  sed 's/^/  screenshot /' "$ZINDO_RUNTIME_DIR/effects.txt"
else
  say "the effects helper failed (see $OUT/effects-demo-stderr.log)" >&2
fi

# --- 7. a game script ----------------------------------------------------------------------
say "part 7: a game whose script counts a switch, keeps a high score and shows it in a label"
# The automation server answers on the endpoint the listener held so far.
kill "$listener" 2>/dev/null || true
wait "$listener" 2>/dev/null || true
SG="$ZINDO_HOME/ZNDVideos/ScriptGame"
mkdir -p "$SG/Background"
cp "$GAME/Background/loop.mp4" "$SG/Background/"
printf 'Number,Description,Playlist,PlayFile,Trans,Mode,VolumeMax,Location\r\n2,"Backglass",Background,,0,Show,100,\r\n' > "$SG/screens.znd"
printf 'Screen,Folder,Description,Sort,Rest,Volume,Priority\r\n2,Background,loop,0,0,100,0\r\n' > "$SG/playlists.znd"
printf 'Id,Active,Description,Trigger,Screen,Playlist,File,Volume,Priority,Length,Counter,Rest,PlayType,UseDefs\r\n' > "$SG/triggers.znd"
XDG_DATA_HOME="$ZINDO_RUNTIME_DIR/data" dbus-run-session -- "$ROOT/tools/demo_script_game.sh" "$BIN" "$OUT" "$SG" vbs js \
  2> "$OUT/script-game-stderr.log" || say "the script game failed (see $OUT/script-game-stderr.log)" >&2

# --- 8. another program's window over a screen ---------------------------------------------
say "part 8: a type-301 FN 16 command starts a program of the game and lays its window over screen 2"
LG="$ZINDO_HOME/ZNDVideos/LaunchGame"
mkdir -p "$LG/Background" "$LG/Tools"
cp "$GAME/Background/loop.mp4" "$LG/Background/"
printf 'Number,Description,Playlist,PlayFile,Trans,Mode,VolumeMax,Location\r\n2,"Backglass",Background,,0,Show,100,\r\n' > "$LG/screens.znd"
printf 'Screen,Folder,Description,Sort,Rest,Volume,Priority\r\n2,Background,loop,0,0,100,0\r\n' > "$LG/playlists.znd"
printf 'Id,Active,Description,Trigger,Screen,Playlist,File,Volume,Priority,Length,Counter,Rest,PlayType,UseDefs\r\n' > "$LG/triggers.znd"
# The game's program as a Windows pack names it ("Tools\TestWindow.bat"): its ".sh" twin runs,
# here the stand-in for another program, a window of known title and colour.
testwindow_pid="$ZINDO_RUNTIME_DIR/testwindow.pid"
printf '#!/bin/sh\necho $$ > "%s"\nexec "%s" "$@"\n' "$testwindow_pid" "$BIN/zindo-test-window" > "$LG/Tools/testwindow.sh"
chmod +x "$LG/Tools/testwindow.sh"
"$BIN/ZindoDisplay" 2>> "$OUT/driver-stderr.log" &
driver=$!
for _ in $(seq 1 100); do send ZNDC 2>/dev/null && break; sleep 0.1; done
send '{"mt":1000, "SN":0, "TN":"Launch Table", "RN":"LaunchGame"}'
sleep 2
shot 2 "8-launch-before-screen2"
send '{"mt":301, "SN":2, "FN":16, "EX":"Tools\\TestWindow.bat", "PR":"--caption \"Zindo Test Window\" --colour orange --rect 320x180+1500+860", "WT":"Zindo Test Window", "TO":5, "SH":1, "RS":1, "WZ":0}'
place() {  # place TITLE: "X,Y WxH" of that window as the X server lists it
  xwininfo -name "$1" 2>/dev/null | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{if (w) print x "," y " " w "x" h}'
}
for _ in $(seq 1 60); do
  [ -n "$(place "Zindo Test Window")" ] && [ "$(place "Zindo Test Window")" = "$(place ZNDSCREEN2)" ] && break
  sleep 0.1
done
say "screen 2 at $(place ZNDSCREEN2); the program's window \"Zindo Test Window\" at $(place "Zindo Test Window")"
if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  say "a window manager runs: the window's frame is laid over the screen, its client area inside it"
else
  say "no window manager: the window has no frame and lies exactly over the screen, on top of it"
fi
shot 2 "8-launched-over-screen2"
[ -s "$testwindow_pid" ] && kill "$(cat "$testwindow_pid")" 2>/dev/null || true
sleep 1
say "the program closed: screen 2's background shows again"
shot 2 "8-closed-screen2"
send ZNDX
wait "$driver" || say "the driver ended with exit code $?" >&2
driver=

# --- 9. a Windows table script under Wine ----------------------------------------------------
WG="$ZINDO_HOME/ZNDVideos/WineGame"
if command -v wine > /dev/null && [ -f "$ROOT/build/wine/x86_64/zindo_player_com.dll" ]; then
  say "part 9: a VBScript run by Wine's cscript calls Zindo through COM and drives screen 2"
  mkdir -p "$WG/Background"
  cp "$GAME/Background/loop.mp4" "$WG/Background/"
  printf 'Number,Description,Playlist,PlayFile,Trans,Mode,VolumeMax,Location\r\n2,"Backglass",,,0,Show,100,\r\n' > "$WG/screens.znd"
  printf 'Screen,Folder,Description,Sort,Rest,Volume,Priority\r\n2,Background,loop,0,0,100,0\r\n' > "$WG/playlists.znd"
  printf 'Id,Active,Description,Trigger,Screen,Playlist,File,Volume,Priority,Length,Counter,Rest,PlayType,UseDefs\r\n' > "$WG/triggers.znd"
  XDG_DATA_HOME="$ZINDO_RUNTIME_DIR/data" dbus-run-session -- "$ROOT/tools/demo_wine.sh" "$BIN" "$OUT" "$WG" "$ROOT/build/wine-prefix" \
    2> "$OUT/wine-part-stderr.log" || say "the Wine part failed (see $OUT/wine-part-stderr.log)" >&2
else
  say "part 9 skipped: it needs wine and the COM server (g++-mingw-w64-x86-64, mingw-w64-tools)"
fi

say "driver log ($ZINDO_HOME/ZINDODebug.LOG):"
sed 's/^/  /' "$ZINDO_HOME/ZINDODebug.LOG" | head -n 60
say "screenshots in $OUT:"
ls -1 "$OUT" | sed 's/^/  /'
