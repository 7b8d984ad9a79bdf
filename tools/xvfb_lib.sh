# What the xboard scripts share: sourced by them, not run on its own.

# need_tools PACKAGES TOOL...: ends the script with status 2, naming the Debian packages to
# install, when one of the tools is missing.
need_tools() {
  packages=$1
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install $packages)" >&2; exit 2; }
  done
}

# use_build_data PROGRAM: the books and configuration of an uninstalled build, unless
# ZELVANCHESS_PKGDATADIR already says where they are.
use_build_data() {
  if [ -z "${ZELVANCHESS_PKGDATADIR:-}" ] && [ -d "$(dirname "$1")/share/zelvanchess" ]; then
    ZELVANCHESS_PKGDATADIR="$(dirname "$1")/share/zelvanchess"
    export ZELVANCHESS_PKGDATADIR
  fi
}

# start_xvfb OUT BASE: starts a virtual X server on display BASE + (PID mod 400), its log in
# OUT/xvfb.log; sets `xvfb` to its PID and exports DISPLAY. The caller kills it in its trap
# and gives it a second before the first client connects.
start_xvfb() {
  DISPLAY=:$(( ($$ % 400) + $2 ))
  Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$1/xvfb.log" 2>&1 &
  xvfb=$!
  export DISPLAY
}
