#!/usr/bin/env bash
# Checks of what a user installs: the metadata files, an install into an odd
# prefix, the .deb and the program unpacked from it. One check per call:
#
#   check-package.sh metainfo FILE
#   check-package.sh manpage MANPAGE PROGRAM
#   check-package.sh versions VERSION PROGRAM METAINFO MANPAGE CHANGELOG
#   check-package.sh install BUILD_DIR SCRATCH
#   check-package.sh deb BUILD_DIR VERSION OUT_DIR        (makes OUT_DIR/tessaloop_VERSION_amd64.deb)
#   check-package.sh lintian DEB
#   check-package.sh unpacked DEB VERSION SCRATCH
#
# Every program started here gets its own HOME, XDG folders and no session
# bus; the windows open on an X server of the check's own.
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A fresh folder for this check; emptied first, so a failed run leaves its
# traces for a look until the next one.
scratch() {
  rm -rf "$1"
  mkdir -p "$1"
}

# HOME and the XDG folders under $1, no session bus, no sound device.
private_home() {
  mkdir -p "$1/home" "$1/config" "$1/data" "$1/cache"
  export HOME="$1/home" XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/data" XDG_CACHE_HOME="$1/cache"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$1/no-session-bus"
  export TESSALOOP_AUDIO_SINK="fakesink sync=true"
  unset XDG_DATA_DIRS WAYLAND_DISPLAY
}

XVFB_PID=
PROGRAM_PID=
cleanup() {
  if [ -n "$PROGRAM_PID" ]; then kill "$PROGRAM_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT

# An X server of this check's own, so the only windows on it are ours.
start_x() {
  local fifo="$1/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" 2>"$1/xvfb.log" &
  XVFB_PID=$!
  local number
  read -r -t 30 number <"$fifo" || fail "Xvfb gave no display number (see $1/xvfb.log)"
  export DISPLAY=":$number"
}

# The id of the first window named exactly "Tessaloop" (of pid $1 when
# given), waited for up to 30 s.
window_of() {
  local pid_args=()
  [ -n "${1:-}" ] && pid_args=(--pid "$1")
  local i ids
  for i in $(seq 300); do
    if ids=$(xdotool search --onlyvisible "${pid_args[@]}" --name '^Tessaloop$' 2>/dev/null) && [ -n "$ids" ]; then
      head -n 1 <<<"$ids"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Ends the program $1 by SIGTERM, as a logout does, and checks it closed with 0.
end_program() {
  kill -TERM "$1"
  local status=0
  wait "$1" || status=$?
  PROGRAM_PID=
  [ "$status" -eq 0 ] || fail "the program ended with $status after SIGTERM"
}

check_metainfo() {
  appstreamcli validate --no-net "$1" || fail "appstreamcli finds fault with $1"
}

# groff has nothing to say, and every option of --help is documented.
check_manpage() {
  local page="$1" program="$2"
  local warnings
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
  local text
  text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E ascii -l "$page" 2>/dev/null | col -b)
  local options
  options=$("$program" --help | grep -oE -- '(^| )--?[a-z][a-z-]*' | tr -d ' ' | sort -u)
  [ -n "$options" ] || fail "--help names no options"
  local option
  for option in $options; do
    grep -qE -- "(^|[ ,])$option([ ,]|$)" <<<"$text" || fail "the manual page does not document $option"
  done
  echo "manual page documents: $(echo $options)"
}

# The version is set in CMakeLists.txt alone; all that shows it agrees.
check_versions() {
  local version="$1" program="$2" metainfo="$3" manpage="$4" changelog="$5"
  [ "$("$program" --version)" = "Tessaloop $version" ] || fail "--version prints '$("$program" --version)', not 'Tessaloop $version'"
  local newest
  newest=$(grep -m1 -oP '<release version="\K[^"]+' "$metainfo") || fail "no release in $metainfo"
  [ "$newest" = "$version" ] || fail "the newest release of NEWS.md is $newest, not $version: give $version its heading there"
  grep -q "^\.TH TESSALOOP 1 \"[0-9-]*\" \"Tessaloop $version\"" "$manpage" || fail "$manpage does not name version $version"
  [ "$(head -n 1 "$changelog")" = "tessaloop ($version) unstable; urgency=medium" ] || fail "$changelog starts with $(head -n 1 "$changelog")"
  echo "all say $version"
}

# `cmake --install` into a prefix outside PATH whose name needs quoting: the
# desktop entry names that program, passes the checker, and the desktop's own
# launcher (GLib's, as GNOME's) starts the program from it.
check_install() {
  local build="$1" work="$2"
  scratch "$work"
  local prefix="$work/opt dir/tessaloop"
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed (see $work/install.log)"
  local entry
  entry=$(ls "$prefix"/share/applications/*.desktop) || fail "no desktop entry installed"
  grep -qF "Installing: $entry" "$work/install.log" || fail "the desktop entry is not in the install's list (make uninstall would leave it)"
  desktop-file-validate "$entry" || fail "desktop-file-validate finds fault with the installed $entry"
  local exec_line
  exec_line=$(grep '^Exec=' "$entry")
  [ "$exec_line" = "Exec=\"$prefix/bin/tessaloop\" %F" ] || fail "installed entry has $exec_line"
  for file in share/metainfo/io.github.tessaloop.Tessaloop.metainfo.xml share/man/man1/tessaloop.1.gz \
      share/doc/tessaloop/copyright share/tessaloop/Samples; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
  done

  private_home "$work"
  start_x "$work"
  # The prefix is not on PATH: the entry has to name the program itself.
  PATH=/usr/bin:/bin gio launch "$entry" 2>"$work/launch.log" || fail "gio launch refused the entry: $(cat "$work/launch.log")"
  local window
  window=$(window_of) || fail "the window of the program started from the entry did not appear"
  PROGRAM_PID=$(xdotool getwindowpid "$window")
  [ "$(readlink "/proc/$PROGRAM_PID/exe")" = "$prefix/bin/tessaloop" ] || fail "the window is not the installed program's"
  # Not this shell's child: it is waited for by its pid going.
  kill -TERM "$PROGRAM_PID"
  local i
  for i in $(seq 100); do
    kill -0 "$PROGRAM_PID" 2>/dev/null || break
    sleep 0.1
  done
  ! kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program did not end on SIGTERM"
  PROGRAM_PID=
  echo "the entry at $entry starts $prefix/bin/tessaloop"
}

# The .deb as cpack makes it from this build, with the fields a Debian user
# relies on.
check_deb() {
  local build="$1" version="$2" out="$3"
  scratch "$out"
  local deb="$out/tessaloop_${version}_amd64.deb"
  cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -n 20 "$out/cpack.log")"
  [ -f "$deb" ] || fail "cpack made no $deb: $(ls "$out")"
  dpkg-deb --info "$deb"
  [ "$(dpkg-deb -f "$deb" Package)" = tessaloop ] || fail "Package is $(dpkg-deb -f "$deb" Package)"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is $(dpkg-deb -f "$deb" Version)"
  [ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "Section is $(dpkg-deb -f "$deb" Section)"
  local depends recommends
  depends=$(dpkg-deb -f "$deb" Depends)
  recommends=$(dpkg-deb -f "$deb" Recommends)
  # Libraries computed by dpkg-shlibdeps, plugins named by hand.
  for wanted in libqt6widgets6 libqt6dbus6 libqt6sql6 libgstreamer1.0-0 libgstreamer-plugins-base1.0-0 \
      libglib2.0-0 libxcb1 libsqlite3-0 libqt6sql6-sqlite gstreamer1.0-plugins-base gstreamer1.0-plugins-good; do
    grep -qE "(^|, )$wanted( |,|$)" <<<"$depends" || fail "Depends lacks $wanted: $depends"
  done
  for wanted in gstreamer1.0-pulseaudio gstreamer1.0-libav qt6-wayland; do
    grep -qE "(^|, )$wanted( |,|$)" <<<"$recommends" || fail "Recommends lacks $wanted: $recommends"
  done
  local contents
  # The path is all after the time; sample names hold blanks.
  contents=$(dpkg-deb -c "$deb" | grep -o ' \./.*$' | cut -c2-)
  for wanted in ./usr/bin/tessaloop ./usr/share/applications/io.github.tessaloop.Tessaloop.desktop \
      ./usr/share/icons/hicolor/scalable/apps/tessaloop.svg ./usr/share/icons/hicolor/48x48/apps/tessaloop.png \
      ./usr/share/icons/hicolor/256x256/apps/tessaloop.png \
      ./usr/share/metainfo/io.github.tessaloop.Tessaloop.metainfo.xml ./usr/share/man/man1/tessaloop.1.gz \
      ./usr/share/doc/tessaloop/copyright ./usr/share/doc/tessaloop/changelog.gz \
      ./usr/share/tessaloop/HAND-M.CUR ./usr/share/tessaloop/drag.ico; do
    grep -qxF "$wanted" <<<"$contents" || fail "the package lacks $wanted"
  done
  grep -q '^\./usr/share/tessaloop/Samples/.*\.mp3$' <<<"$contents" || fail "the package has no sample pieces"
  file "$deb"
}

# lintian's errors fail; its warnings are printed.
check_lintian() {
  local out status=0
  out=$(lintian --display-info "$1" 2>&1) || status=$?
  echo "$out"
  ! grep -q '^E: ' <<<"$out" || fail "lintian reports errors"
  [ "$status" -eq 0 ] || fail "lintian ended with $status"
}

# The program as the package puts it on disk: it answers --version and
# --help, and shows its window with the companion files found beside it.
check_unpacked() {
  local deb="$1" version="$2" work="$3"
  scratch "$work"
  dpkg-deb -x "$deb" "$work/root"
  local program="$work/root/usr/bin/tessaloop"
  private_home "$work"
  [ "$("$program" --version)" = "Tessaloop $version" ] || fail "--version prints '$("$program" --version)'"
  local help
  help=$("$program" --help) || fail "--help ended with $?"
  grep -q '^Usage: tessaloop ' <<<"$help" || fail "--help prints: $help"

  start_x "$work"
  QT_LOGGING_RULES="tessaloop.start.debug=true" "$program" 2>"$work/program.log" &
  PROGRAM_PID=$!
  window_of "$PROGRAM_PID" >/dev/null || fail "the window did not appear: $(cat "$work/program.log")"
  end_program "$PROGRAM_PID"
  grep -qF "program folder $work/root/usr/share/tessaloop holds Samples,HAND-M.CUR,drag.ico" "$work/program.log" ||
    fail "the program did not take its files from the package: $(cat "$work/program.log")"
  echo "the unpacked program shows its window and finds its files"
}

command="${1:-}"
shift || true
case "$command" in
  metainfo) check_metainfo "$@" ;;
  manpage) check_manpage "$@" ;;
  versions) check_versions "$@" ;;
  install) check_install "$@" ;;
  deb) check_deb "$@" ;;
  lintian) check_lintian "$@" ;;
  unpacked) check_unpacked "$@" ;;
  *) fail "unknown check '$command'" ;;
esac
