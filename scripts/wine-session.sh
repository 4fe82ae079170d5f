# Sourced by ./run and ./test. Gives the build a private Wine prefix and, when
# asked, a virtual X display; everything started here is stopped by
# wine_session_end (installed as an EXIT trap by wine_session_begin).
#
# After wine_session_begin BUILD_DIR [virtual]:
#   WINEPREFIX  BUILD_DIR/wineprefix, a 32-bit prefix with no z: drive and with
#               drive b: mapped to BUILD_DIR so programs there have DOS paths
#   DISPLAY     the virtual display when one was asked for or none was set

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32

_xvfb_pid=

wine_session_end() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$_xvfb_pid" ]; then
    kill "$_xvfb_pid" >/dev/null 2>&1 || true
    wait "$_xvfb_pid" 2>/dev/null || true
    _xvfb_pid=
  fi
}

_start_xvfb() {
  local n
  for n in $(seq 91 140); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    _xvfb_pid=$!
    local i
    for i in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return 0; }
      kill -0 "$_xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
  done
  echo "could not start a virtual display" >&2
  return 1
}

wine_session_begin() {
  local build_dir virtual
  build_dir=$(cd "$1" && pwd)
  virtual=${2:-}
  export WINEPREFIX="$build_dir/wineprefix"
  trap wine_session_end EXIT

  if [ -n "$virtual" ] || [ -z "${DISPLAY:-}" ]; then
    _start_xvfb
  fi

  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "creating the Wine prefix (once per build folder)..."
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  wineserver -p >/dev/null 2>&1 || true
  # Start the prefix's services now, detached from our output: started by the
  # first test instead, they would inherit ctest's output pipe and keep it
  # open, so ctest would wait for them until the session ends.
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
  # The z: drive would expose the whole Linux file system to the program.
  rm -f "$WINEPREFIX/dosdevices/z:"
  ln -sfn "$build_dir" "$WINEPREFIX/dosdevices/b:"
}
