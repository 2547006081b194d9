# The environment the project's programs run in here, shared by ./zindo, tools/bench.sh and
# tools/demo.sh (sourced, not run).

ZINDO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Worktrees side by side share the compiler cache: paths below the parent folder are cached
# relative to the build tree.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$ZINDO_ROOT")}"
# The X server for programs that need one when no display is given.
ZINDO_XVFB=(xvfb-run -a -s "-screen 0 1920x1080x24")

# zindo_runtime_env NAME: a fresh private runtime folder for the endpoints (and Qt's runtime
# files), no sound card needed.
zindo_runtime_env() {
  export ZINDO_RUNTIME_DIR
  ZINDO_RUNTIME_DIR="$(mktemp -d "/tmp/zindo-$1-rt.XXXXXX")"
  chmod 700 "$ZINDO_RUNTIME_DIR"
  export XDG_RUNTIME_DIR="$ZINDO_RUNTIME_DIR"
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
}
