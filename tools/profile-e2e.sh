#!/usr/bin/env bash
# Where the CPU goes while the end-to-end benchmark plays: system-wide cpu-clock samples
# (linux-perf) of each case named (default gl1080 sw1080), reported by program and library,
# so decoding (libavcodec), conversion (libswscale), copies (libc), painting (Qt), the X server
# (Xvfb) and OpenGL (the Mesa driver) can be told apart. Needs a release build (./zindo build
# and the bench_endtoend target). E2E_DRIVER=<program> profiles another build of the driver.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
# shellcheck source=env.sh
source "$ROOT/tools/env.sh"
zindo_runtime_env profile
out="$(mktemp -d /tmp/zindo-profile.XXXXXX)"
for c in "${@:-gl1080 sw1080}"; do
  for name in $c; do
    echo "== $name"
    perf record -q -e cpu-clock -F 499 -a -o "$out/$name.data" -- env E2E_ONLY="$name" build/bench/bench_endtoend | grep BENCH
    perf report -i "$out/$name.data" --sort comm,dso --stdio 2>/dev/null | grep -v '^#' | grep -v '^$' | head -25
  done
done
echo "samples kept in $out"
