#!/usr/bin/env bash
# The program on real desktops, one scenario per run:
#   clipboard      Ctrl+C, then the clipboard's image/png is the picture Ctrl+S saves, pixel for
#                  pixel, and its image/svg+xml is the same tree; under openbox at 800 x 600 the
#                  picture on screen is that export too, pixel for pixel
#   command-line   the picture menu's "Copy as command line", run in a shell, writes the picture
#                  that Ctrl+S saves; its "Save at 2x…" is that command with --scale 2
#   drag           the picture dragged onto another program drops a PNG file of the picture
#   oversize       a stored size larger than the 1280 x 1024 screen opens inside it
#   wayland        under weston (headless, pixman) the window opens and draws, and a close (the
#                  session's SIGTERM) saves its size but leaves Left and Top as the file had them
# Usage: x11_desktop_test.sh SCENARIO RAMELO RAMELO_RENDER [TEXT_SOURCE]
# Exit 77: skipped (no X server or no compositor could start).
here=$(cd "$(dirname "$0")" && pwd)
scenario=${1:?usage: x11_desktop_test.sh SCENARIO RAMELO RAMELO_RENDER}
exe=${2:?}
render=${3:?}
text_source=${4:-}
# shellcheck source=tests/app/x11_session.sh
. "$here/x11_session.sh"
command -v xclip >/dev/null || fail "xclip is missing (scripts/setup.sh installs it)"

# A tree without random options: every pass draws it the same, whatever repaints.
steady_tree() {
  printf '[Ramelo]\r\nNumOfBranch=7\r\n[Option]\r\nLeaf=1\r\nTypeOfLeaf=2\r\nBranchLengthVar=0\r\nBranchWidthVar=0\r\n' >"$ini"
}

key() {
  xdotool windowactivate --sync "$wid" >/dev/null 2>&1
  xdotool key --clearmodifiers "$@"
}

# export_picture NAME: the picture as Ctrl+S saves it, into $tmp/out/NAME.
export_picture() {
  key ctrl+s
  answer_file_dialog "$tmp/out/$1"
}

# picture_menu KEYS...: opens the menu on the picture with the right button and picks an entry
# with the keys given.
picture_menu() {
  xdotool mousemove $((cx + cw / 2)) $((cy + 60)) click 3
  sleep 0.6
  xdotool key --clearmodifiers "$@"
  sleep 0.3
}

# same_pixels A B: true when the two pictures differ in no pixel (alpha included).
same_pixels() {
  local ae
  ae=$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)
  note "$(basename "$1") and $(basename "$2") differ in $ae pixels"
  [ "$ae" = "0" ]
}

# ---------------------------------------------------------------- clipboard
clipboard() {
  x11_start 1280x1024x24
  install_app "$exe"
  steady_tree
  app_start
  settle_geometry
  sleep 0.5
  key ctrl+c
  sleep 0.5
  local targets
  targets=$(xclip -selection clipboard -t TARGETS -o 2>/dev/null)
  grep -qx 'image/png' <<<"$targets" || fail "the clipboard offers no image/png: $targets"
  grep -qx 'image/svg+xml' <<<"$targets" || fail "the clipboard offers no image/svg+xml: $targets"
  xclip -selection clipboard -t image/png -o >"$tmp/clip.png" || fail "xclip could not read image/png"
  xclip -selection clipboard -t image/svg+xml -o >"$tmp/clip.svg" || fail "xclip could not read the SVG"
  shot screen
  export_picture export.png
  [ "$(identify -format '%wx%h' "$tmp/out/export.png")" = 796x402 ] || fail "the export is not 796x402"
  same_pixels "$tmp/clip.png" "$tmp/out/export.png" || fail "the clipboard's PNG is not the exported picture"
  grep -q '<svg' "$tmp/clip.svg" || fail "the clipboard's SVG is no SVG document"
  rsvg-convert -w 796 -h 402 "$tmp/clip.svg" -o "$tmp/clip-svg.png" || fail "the clipboard's SVG does not render"
  local svg_diff
  svg_diff=$(difference "$tmp/clip-svg.png" "$tmp/out/export.png")
  note "clipboard SVG rendered against the export: $svg_diff"
  less "$svg_diff" 0.03 || fail "the clipboard's SVG is another tree ($svg_diff)"

  # 800 x 600 under openbox: the picture area is a few pixels larger than the picture, which
  # is shown at its own size.
  geometry
  note "outer ${ow}x${oh}, frame $fl,$fr,$ft,$fb: picture area $cw x $((ch - 169)) for a 796x402 picture"
  picture_rect 796 402
  [ "${pic_w}x${pic_h}" = 796x402 ] || fail "the picture stands on the screen as ${pic_w}x${pic_h}, not at its own size"
  crop_picture screen on-screen
  convert "$tmp/out/export.png" -alpha off "$tmp/export-rgb.png"
  convert "$tmp/on-screen.png" -alpha off "$tmp/on-screen-rgb.png"
  cp "$tmp/screen.png" "${RAMELO_SCREENSHOT:-$PWD/x11_desktop_clipboard.png}" 2>/dev/null
  same_pixels "$tmp/on-screen-rgb.png" "$tmp/export-rgb.png" || fail "the picture on screen is not the export"
  app_close
}

# ---------------------------------------------------------------- command-line
command_line() {
  x11_start 1280x1024x24
  install_app "$exe"
  app_start  # the default tree: random lengths and spreads, so the seed decides
  settle_geometry
  sleep 0.5
  picture_menu Up Return  # the last entry: "Copy as command line"
  local line
  line=$(xclip -selection clipboard -o 2>/dev/null)
  note "copied: $line"
  [[ $line == ramelo-render\ * ]] || fail "the clipboard holds no ramelo-render command"
  export_picture export.png
  picture_menu Down Down Down Return  # "Copy picture", "Save picture…", "Save at 2x…"
  answer_file_dialog "$tmp/out/x2.png"

  mkdir -p "$tmp/path" "$tmp/cmd"
  ln -sf "$(realpath "$render")" "$tmp/path/ramelo-render"
  (cd "$tmp/cmd" && PATH="$tmp/path:$PATH" sh -c "$line") || fail "the copied command failed"
  same_pixels "$tmp/cmd/tree.png" "$tmp/out/export.png" || fail "the copied command does not write the window's export"
  (cd "$tmp/cmd" && PATH="$tmp/path:$PATH" sh -c "${line% -o tree.png} --scale 2 -o r2.png") ||
    fail "the copied command with --scale 2 failed"
  [ "$(identify -format '%wx%h' "$tmp/out/x2.png")" = 1592x804 ] || fail "Save at 2x did not save 1592x804"
  same_pixels "$tmp/out/x2.png" "$tmp/cmd/r2.png" || fail "Save at 2x is not ramelo-render --scale 2"
  app_close
}

# ---------------------------------------------------------------- drag
drag() {
  [ -x "$text_source" ] || fail "no drop target given"
  x11_start 1280x1024x24
  install_app "$exe"
  steady_tree
  app_start
  settle_geometry
  QT_QPA_PLATFORM=xcb "$text_source" 1000 700 >"$tmp/dropped.txt" 2>"$tmp/source.log" &
  started+=($!)
  local target=""
  find_target() { target=$(xdotool search --onlyvisible --name '^ramelo-text-source$' | head -1); [ -n "$target" ]; }
  wait_for 60 find_target || fail "the drop target did not show"
  local mx=$cx my=$cy mw=$cw
  settle_geometry "$target"
  local tx=$((cx + cw / 2)) ty=$((cy + ch / 2))
  geometry
  local sx=$((mx + mw / 2)) sy=$((my + 100)) i
  xdotool mousemove "$sx" "$sy" mousedown 1
  for i in $(seq 1 20); do
    xdotool mousemove $((sx + (tx - sx) * i / 20)) $((sy + (ty - sy) * i / 20))
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
  wait_for 30 test -s "$tmp/dropped.txt" || fail "nothing was dropped on the other program"
  local dropped
  dropped=$(head -1 "$tmp/dropped.txt")
  note "dropped: $dropped"
  [[ $dropped == *.png ]] || fail "the drop is no PNG file: $dropped"
  [ "$(identify -format '%m' "$dropped")" = PNG ] || fail "$dropped is not a PNG picture"
  export_picture export.png
  same_pixels "$dropped" "$tmp/out/export.png" || fail "the dropped file is not the picture"
  app_close
}

# ---------------------------------------------------------------- oversize
oversize() {
  x11_start 1280x1024x24
  install_app "$exe"
  printf '[Window]\r\nLeft=5\r\nTop=5\r\nWidth=3000\r\nHeight=2000\r\n' >"$ini"
  app_start
  settle_geometry
  note "stored 3000x2000 at 5,5: opened ${ow}x${oh} at $ox,$oy"
  [ "$ox" -ge 0 ] && [ "$oy" -ge 0 ] && [ $((ox + ow)) -le 1280 ] && [ $((oy + oh)) -le 1024 ] ||
    fail "the window (${ow}x${oh} at $ox,$oy) does not lie inside the 1280x1024 screen"
  [ "$ow" -ge 1200 ] && [ "$oh" -ge 900 ] || fail "the window shrank further than the screen (${ow}x${oh})"
  shot screen
  cp "$tmp/screen.png" "${RAMELO_SCREENSHOT:-$PWD/x11_desktop_oversize.png}" 2>/dev/null
  app_close
  [ "$(ini_value Width)x$(ini_value Height)" = "${ow}x${oh}" ] ||
    fail "saved $(ini_value Width)x$(ini_value Height), the window was ${ow}x${oh}"
}

# ---------------------------------------------------------------- wayland
wayland() {
  command -v weston >/dev/null || fail "weston is missing (scripts/setup.sh installs it)"
  install_app "$exe"
  printf '[Window]\r\nLeft=37\r\nTop=41\r\nWidth=820\r\nHeight=640\r\n' >"$ini"
  local socket="ramelo-test-$$"
  (cd "$tmp/out" && exec env XDG_RUNTIME_DIR="$tmp/run" weston --backend=headless-backend.so \
    --use-pixman --socket="$socket" --width=1280 --height=1024 --idle-time=0 --debug \
    >"$tmp/weston.log" 2>&1) &
  started+=($!)
  wait_for 30 test -S "$tmp/run/$socket" || skip "weston did not start: $(tail -3 "$tmp/weston.log")"
  # In a sanitizer build: Mesa's EGL driver is unloaded before the leak report, and only a full
  # unwind still names it (scripts/lsan.supp) in the allocations it keeps.
  (cd "$tmp/out" && exec env HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" WAYLAND_DISPLAY="$socket" \
    QT_QPA_PLATFORM=wayland DISPLAY= ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0" \
    "$tmp/bin/ramelo" >"$tmp/app.log" 2>&1) &
  app_pid=$!
  started+=("$app_pid")
  # The picture: the trunk's colour where the window draws, on a screenshot of the compositor.
  drawn() {
    rm -f "$tmp/out"/wayland-screenshot*.png
    (cd "$tmp/out" && XDG_RUNTIME_DIR="$tmp/run" WAYLAND_DISPLAY="$socket" weston-screenshooter) >/dev/null 2>&1
    local png
    png=$(ls "$tmp/out"/wayland-screenshot*.png 2>/dev/null | head -1)
    [ -n "$png" ] || return 1
    cp "$png" "$tmp/wayland.png"
    local trunk
    trunk=$(convert "$tmp/wayland.png" -alpha off -fill white +opaque 'rgb(84,48,14)' -fill black -opaque 'rgb(84,48,14)' \
      -negate -format '%[fx:int(mean*w*h+0.5)]' info:)
    [ "${trunk:-0}" -ge 1500 ]
  }
  wait_for 60 drawn || {
    cat "$tmp/app.log" >&2
    fail "no tree on the compositor's screen"
  }
  note "the tree is on the Wayland screen"
  cp "$tmp/wayland.png" "${RAMELO_SCREENSHOT:-$PWD/x11_desktop_wayland.png}" 2>/dev/null
  kill -TERM "$app_pid"
  app_wait_end SIGTERM
  note "saved: Left=$(ini_value Left) Top=$(ini_value Top) Width=$(ini_value Width) Height=$(ini_value Height)"
  [ "$(ini_value Left),$(ini_value Top)" = "37,41" ] || fail "Left and Top were written over"
  [ "$(ini_value Width)x$(ini_value Height)" = 820x640 ] || fail "the size was not kept"
  ini_value TreeWidth | grep -qx 20 || fail "the exit save did not run"
}

case "$scenario" in
  clipboard) clipboard ;;
  command-line) command_line ;;
  drag) drag ;;
  oversize) oversize ;;
  wayland) wayland ;;
  *) fail "unknown scenario $scenario" ;;
esac
echo "PASS"
