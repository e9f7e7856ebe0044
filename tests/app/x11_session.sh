# Shared by the real-session tests (sourced, not run): an X server of its own (Xvfb, on a
# display number that no other server uses: -displayfd lets the server pick a free one) with
# the openbox window manager, the real program started from a copy in a temporary folder, and
# helpers to find its window, measure it, take screenshots and compare pictures.
# Every wait polls with a time limit: the machine may be loaded by builds and other sessions.
set -uo pipefail

# On failure the screen is kept for a look: x11_failure.png in the working folder (the build's
# test folder under CTest), or $RAMELO_SCREENSHOT.
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    import -window root "${RAMELO_SCREENSHOT:-$PWD/x11_failure.png}" 2>/dev/null &&
      echo "screen at the failure: ${RAMELO_SCREENSHOT:-$PWD/x11_failure.png}" >&2
  fi
  exit 1
}
note() { echo "x11: $*"; }
skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}

for tool in xdotool xwininfo xprop import convert compare identify openbox awk; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
command -v Xvfb >/dev/null || skip "Xvfb is not installed, no X server can start"

tmp=$(mktemp -d)
started=()  # processes started here, ended in reverse order
app_pid=""
cleanup() {
  local i pid
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    pid=${started[i]}
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds; fails after SECONDS.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# x11_start WxHxDEPTH: the X server and the window manager; DISPLAY is set.
x11_start() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
  started+=($!)
  local xvfb=$!
  wait_for 30 test -s "$tmp/display" || {
    kill -0 "$xvfb" 2>/dev/null || skip "Xvfb could not start: $(tail -3 "$tmp/xvfb.log")"
    skip "Xvfb gave no display within 30 s"
  }
  export DISPLAY=":$(tr -d '[:space:]' <"$tmp/display")"
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  started+=($!)
  wait_for 60 wm_ready || fail "openbox did not come up"
  note "X server on $DISPLAY ($1) with openbox"
}

# The program is run from a copy in $tmp/bin, so that its settings file ($ini) stays out of the
# build tree; its working folder is $tmp/out, its home $tmp/home, whose Pictures folder
# ($pictures) is where the file-save dialog first opens.
ini="$tmp/bin/RAMELO1.ini"
pictures="$tmp/home/Pictures"
install_app() {
  mkdir -p "$tmp/bin" "$tmp/out" "$tmp/home" "$pictures" "$tmp/run"
  chmod 700 "$tmp/run"
  cp "$1" "$tmp/bin/ramelo" || fail "cannot copy $1"
}

# In a sanitizer build: libxkbcommon-x11 calls strndup on a counted, unterminated string, which
# strict_string_checks reports although strndup never reads past its bound.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"

find_window() {
  kill -0 "$app_pid" 2>/dev/null || {
    cat "$tmp/app.log" >&2
    fail "ramelo ended before its window showed"
  }
  wid=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Ramelo for Windows$' 2>/dev/null | head -1)
  [ -n "$wid" ]
}

# app_start [VAR=value...]: starts the program; its window id is in $wid once it is framed.
app_start() {
  (cd "$tmp/out" && exec env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" \
    XDG_RUNTIME_DIR="$tmp/run" QT_QPA_PLATFORM=xcb "$@" "$tmp/bin/ramelo" >"$tmp/app.log" 2>&1) &
  app_pid=$!
  started+=("$app_pid")
  wid=""
  wait_for 90 find_window || fail "no window titled 'Ramelo for Windows'"
  wait_for 30 geometry || fail "the window manager gave the window no frame"
}

# Sets the client area (cx, cy, cw, ch), the frame extents (fl, fr, ft, fb) and the outer
# geometry (ox, oy, ow, oh) of window $1 (default $wid), in screen pixels.
geometry() {
  local w=${1:-$wid} info ext
  info=$(xwininfo -id "$w" 2>/dev/null) || return 1
  ext=$(xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$ext" ] || return 1
  cx=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  cy=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  cw=$(sed -n 's/^ *Width: *//p' <<<"$info")
  ch=$(sed -n 's/^ *Height: *//p' <<<"$info")
  IFS=, read -r fl fr ft fb <<<"$ext"
  ox=$((cx - fl)) oy=$((cy - ft)) ow=$((cw + fl + fr)) oh=$((ch + ft + fb))
}

# outer_is X Y W H: true when the outer geometry is that.
outer_is() { geometry && [ "$ox,$oy,$ow,$oh" = "$1,$2,$3,$4" ]; }

# settle_geometry [WINDOW]: waits until the window's geometry has stayed the same for half a
# second (the window manager may still place it), and sets it as geometry does.
settle_geometry() {
  local last="" now i
  for i in $(seq 100); do
    geometry "$@" || { sleep 0.1; continue; }
    now="$ox,$oy,$ow,$oh"
    if [ "$now" = "$last" ]; then return 0; fi
    last=$now
    sleep 0.5
  done
  return 1
}

# app_close: closes the window through the window manager (openbox binds Alt+F4 to Close) and
# waits for the program to end with status 0.
app_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
app_close() {
  # On a loaded machine the window manager may not have given the window the focus yet when
  # the key arrives, and then closes nothing: the key is pressed again a few times.
  local try
  for try in 1 2 3; do
    xdotool windowactivate --sync "$wid" >/dev/null 2>&1
    xdotool key --clearmodifiers alt+F4
    wait_for 10 app_ended && break
    note "the window is still open 10 s after Alt+F4 (press $try): pressing it again"
  done
  app_wait_end "the window manager closed its window"
}

# app_wait_end WHAT: waits for the program to end with status 0 after WHAT.
app_wait_end() {
  wait_for 30 app_ended || fail "ramelo still runs 30 s after $1"
  wait "$app_pid"
  local rc=$?
  [ "$rc" -eq 0 ] || {
    cat "$tmp/app.log" >&2
    fail "ramelo ended with status $rc"
  }
  app_pid=""
}

shot() { import -window root "$tmp/$1.png" || fail "screenshot failed"; }

# answer_file_dialog PATH [WINDOW...]: answers the file-save dialog that has just been asked
# for (the program's visible window other than $wid and the WINDOWs given) with PATH, and waits
# for the file.
answer_file_dialog() {
  local path=$1 files="" others=(-e "$wid")
  shift
  local w
  for w in "$@"; do others+=(-e "$w"); done
  find_file_dialog() {
    files=$(xdotool search --all --onlyvisible --pid "$app_pid" --name . 2>/dev/null | grep -v -x "${others[@]}" | head -1)
    [ -n "$files" ]
  }
  wait_for 30 find_file_dialog || fail "the file-save dialog did not open"
  settle_geometry "$files"
  xdotool windowactivate --sync "$files" >/dev/null 2>&1
  sleep 0.5
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 50 "$path"
  xdotool key --clearmodifiers Return
  wait_for 60 test -s "$path" || fail "nothing was saved to $path"
  file_dialog_gone() { ! xdotool search --all --onlyvisible --pid "$app_pid" --name . 2>/dev/null | grep -v -x "${others[@]}" >/dev/null; }
  wait_for 30 file_dialog_gone || fail "the file-save dialog stayed open"
  geometry
}

# The settings file's text: it is UTF-16LE (with its mark) once it holds a name that is not ASCII.
ini_text() {
  if [ "$(head -c2 "$ini" | od -An -tx1 | tr -d ' ')" = fffe ]; then iconv -f UTF-16 -t UTF-8 "$ini"; else cat "$ini"; fi
}
# ini_value KEY: the first value of KEY in the settings file.
ini_value() { ini_text | sed -n "s/^$1=//p" | head -1 | tr -d '\r'; }

# Where a picture of bw x bh logical pixels stands on screen for a window of the given scale
# (1, or the QT_SCALE_FACTOR): within 4 pixels of Image1's size on both axes at its own size,
# centred on whole pixels (halves up), otherwise scaled into Image1 by one factor and centred.
# Sets pic_x, pic_y, pic_w, pic_h in screen pixels, the part of it that is whole pixels of the
# picture (and on screen).
picture_rect() {
  local bw=$1 bh=$2 s=${3:-1}
  read -r pic_x pic_y pic_w pic_h < <(awk -v cw="$cw" -v ch="$ch" -v cx="$cx" -v cy="$cy" \
    -v bw="$bw" -v bh="$bh" -v s="$s" 'function abs(v) { return v < 0 ? -v : v }
    function floor(v) { return v == int(v) || v > 0 ? int(v) : int(v) - 1 }
    BEGIN {
      aw = cw / s; ah = ch / s - 169; f = aw / bw; if (ah / bh < f) f = ah / bh;
      x0 = cx + (aw - bw * f) / 2 * s; y0 = cy + (ah - bh * f) / 2 * s;
      if (abs(aw - bw) <= 4 && abs(ah - bh) <= 4) {
        f = 1; x0 = cx + floor((aw - bw) / 2 + 0.5) * s; y0 = cy + floor((ah - bh) / 2 + 0.5) * s;
        if (x0 < cx) { x0 = cx } if (y0 < cy) { y0 = cy }
        x1 = cx + floor((aw - bw) / 2 + 0.5) * s + bw * s; y1 = cy + floor((ah - bh) / 2 + 0.5) * s + bh * s;
        if (x1 > cx + cw) { x1 = cx + cw } if (y1 > cy + ah * s) { y1 = cy + ah * s }
        printf "%d %d %d %d\n", x0, y0, x1 - x0, y1 - y0; exit
      }
      x1 = x0 + bw * f * s; y1 = y0 + bh * f * s;
      xi = int(x0) + (x0 > int(x0)); yi = int(y0) + (y0 > int(y0));
      printf "%d %d %d %d\n", xi, yi, int(x1) - xi, int(y1) - yi }')
}

# crop_picture SHOT OUT: the picture's rectangle of a screenshot.
crop_picture() {
  convert "$tmp/$1.png" -crop "${pic_w}x${pic_h}+${pic_x}+${pic_y}" +repage "$tmp/$2.png"
}

# difference A B: the root mean square difference of two pictures of one size, 0 to 1, with
# a border of 2 pixels left out (where resampling differs most).
difference() {
  local w h
  read -r w h < <(identify -format '%w %h\n' "$1" | head -1)
  convert "$1" -alpha off -crop "$((w - 4))x$((h - 4))+2+2" +repage "$tmp/diff-a.png"
  convert "$2" -alpha off -crop "$((w - 4))x$((h - 4))+2+2" +repage "$tmp/diff-b.png"
  compare -metric RMSE "$tmp/diff-a.png" "$tmp/diff-b.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p'
}

# resized IN OUT W H: IN resized to exactly W x H.
resized() { convert "$1" -alpha off -resize "${3}x${4}!" "$2"; }

# less A B: A < B for decimal numbers.
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# Panel2's position in the client area of a window of scale 1: centred, ties to even, 4 above
# the bottom.
panel_origin() {
  panel_x=$(awk -v cw="$cw" 'BEGIN { d = (cw - 737) / 2; r = int(d + 0.5); if (r - d == 0.5 && r % 2) r--; print r }')
  panel_y=$((ch - 165))
}

# at X Y: the screen point of panel point (X, Y).
at() { echo "$((cx + panel_x + $1)) $((cy + panel_y + $2))"; }
