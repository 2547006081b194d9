#!/usr/bin/env bash
# The Zindo demo: starts the display driver headless, greets it as the automation server
# would, connects and disconnects, and shows that the driver ends on its own.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="$ROOT/build/bin"
export ZINDO_HOME="$ROOT/demo-home"
export ZINDO_RUNTIME_DIR
ZINDO_RUNTIME_DIR="$(mktemp -d /tmp/zindo-demo-rt.XXXXXX)"
chmod 700 "$ZINDO_RUNTIME_DIR"
export XDG_RUNTIME_DIR="$ZINDO_RUNTIME_DIR"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
if [ -z "${DISPLAY:-}" ]; then export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"; fi
mkdir -p "$ZINDO_HOME"
: > "$ZINDO_HOME/ZINDODebug.LOG"   # the marker switches the driver's line log on

answers="$ZINDO_RUNTIME_DIR/answers.txt"
"$BIN/zindo-msg" listen ZNDMainForm > "$answers" &
listener=$!
trap 'kill $listener 2>/dev/null || true; rm -rf "$ZINDO_RUNTIME_DIR"' EXIT

echo "demo: starting ZindoDisplay (home $ZINDO_HOME)"
"$BIN/ZindoDisplay" /zndplayer &
driver=$!
for _ in $(seq 1 100); do
  grep -q DriverStartedX "$answers" 2>/dev/null && break
  sleep 0.1
done
echo "demo: the driver announced itself: $(head -n1 "$answers")"

"$BIN/zindo-msg" send ZindoDisplayMain HI
sleep 0.3
echo "demo: answer to HI: $(sed -n 2p "$answers")"

"$BIN/zindo-msg" send ZindoDisplayMain ZNDC
echo "demo: connected (ZNDC); the driver keeps running while a connection is open"
"$BIN/zindo-msg" send ZindoDisplayMain ZNDX
echo "demo: disconnected (ZNDX)"
if wait "$driver"; then
  echo "demo: the driver ended with exit code 0 after the last connection closed"
else
  echo "demo: the driver ended with exit code $?" >&2
  exit 1
fi
echo "demo: driver log ($ZINDO_HOME/ZINDODebug.LOG):"
sed 's/^/  /' "$ZINDO_HOME/ZINDODebug.LOG"
