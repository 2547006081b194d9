#!/usr/bin/env bash
# Runs the benchmark programs in build/bench (all, or those whose name contains one of the
# arguments). Each program prints its figures as "BENCH <name> <value> <unit>" lines.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# shellcheck source=env.sh
source "$ROOT/tools/env.sh"
zindo_runtime_env bench
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
rc=0
for b in build/bench/bench_*; do
  [ -x "$b" ] || continue
  name="$(basename "$b")"
  if [ $# -gt 0 ]; then
    match=0
    for want in "$@"; do [[ "$name" == *"$want"* ]] && match=1; done
    [ $match -eq 1 ] || continue
  fi
  echo "== $name"
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    "${ZINDO_XVFB[@]}" "$b" || rc=1
  else
    "$b" || rc=1
  fi
done
exit $rc
