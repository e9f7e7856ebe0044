#!/usr/bin/env bash
# The real program in a real X server: Xvfb with the openbox window manager, so that the window
# gets a frame. Starts a copy of `ramelo` in a temporary folder (its settings file lives beside
# the executable), checks the outer geometry, the trunk colour and the Japanese labels on a
# screenshot, closes the window through the window manager and checks that the program ends
# and wrote its settings file.
# Usage: x11_window_test.sh PATH/TO/ramelo        Exit 77: skipped (no X server could start).

exe=${1:?usage: x11_window_test.sh PATH/TO/ramelo}
shot_out=${RAMELO_SCREENSHOT:-$PWD/x11_window_screenshot.png}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/app/x11_session.sh
. "$here/x11_session.sh"
command -v fc-match >/dev/null || fail "fc-match is missing (scripts/setup.sh installs it)"

x11_start 1280x1024x24
install_app "$exe"
app_start
wait_for 30 outer_is 5 5 800 600 || fail "outer geometry ${ow}x${oh} at $ox,$oy, expected 800x600 at 5,5"
note "frame extents left $fl right $fr top $ft bottom $fb; client ${cw}x${ch} at $cx,$cy"
note "outer geometry 800x600 at 5,5"

sleep 0.5  # let the first paint reach the screen
shot shot
cp "$tmp/shot.png" "$shot_out" 2>/dev/null && note "screenshot: $shot_out"

pixel() {  # prints "r g b" of the screenshot pixel at x y
  convert "$tmp/shot.png" -format '%[fx:int(255*p{'"$1,$2"'}.r)] %[fx:int(255*p{'"$1,$2"'}.g)] %[fx:int(255*p{'"$1,$2"'}.b)]' info:
}
near() {  # near "r g b" R G B tolerance
  local r g b
  read -r r g b <<<"$1"
  [ $((r > $2 ? r - $2 : $2 - r)) -le "$5" ] && [ $((g > $3 ? g - $3 : $3 - g)) -le "$5" ] &&
    [ $((b > $4 ? b - $4 : $4 - b)) -le "$5" ]
}

# --- the trunk: bitmap 796 x 402 (outer size less 4 and 198), trunk at x = 400 from the
# bottom edge up 135 pixels (the default trunk length), scaled into Image1 (the client width
# by the client height less 169) by one factor and centred ---
read -r f offx offy < <(awk -v cw="$cw" -v ch="$ch" 'BEGIN {
  ah = ch - 169; f = cw / 796; if (ah / 402 < f) f = ah / 402;
  printf "%.6f %.3f %.3f\n", f, (cw - 796 * f) / 2, (ah - 402 * f) / 2 }')
screen_of() {  # bitmap x y -> screen x y
  awk -v x="$1" -v y="$2" -v f="$f" -v ox="$offx" -v oy="$offy" -v cx="$cx" -v cy="$cy" \
    'BEGIN { printf "%d %d\n", cx + ox + x * f, cy + oy + y * f }'
}
for by in 395 340 285; do
  read -r sx sy < <(screen_of 400 "$by")
  px=$(pixel "$sx" "$sy")
  near "$px" 84 48 14 8 || fail "trunk at bitmap (400,$by), screen ($sx,$sy): colour $px, expected 84 48 14"
done
read -r sx sy < <(screen_of 360 390)
px=$(pixel "$sx" "$sy")
near "$px" 255 255 255 3 || fail "beside the trunk at screen ($sx,$sy): colour $px, expected white"
note "trunk drawn in the trunk colour (84,48,14) at x=400 of the bitmap, white beside it"

# --- the Japanese labels: "幹の太さ" (Label1) and "幹の長さ" (Label2) share three of four
# characters. Glyphs: the first character renders identically in both and the third differs.
# Missing-glyph boxes would make the two labels identical. ---
fc-match ':lang=ja' family | grep -qi 'cjk\|gothic\|mincho\|ipa\|takao\|vl ' ||
  fail "no Japanese font: fc-match gives $(fc-match ':lang=ja')"
py0=$((cy + ch - 165 + 10))  # Panel2's y, then the row labels' y within it
# Panel2's x: (client width - 737) / 2 rounded, ties to even.
panel_x=$(awk -v cw="$cw" 'BEGIN { d = (cw - 737) / 2; r = int(d + 0.5); if (r - d == 0.5 && r % 2) r--; print r }')
px0=$((cx + panel_x + 50))
crop() { convert "$tmp/shot.png" -crop "$1x$2+$3+$4" +repage -colorspace Gray "$tmp/$5.png"; }
crop 56 17 "$px0" "$py0" label1
crop 56 17 "$px0" $((py0 + 25)) label2
crop 12 17 "$px0" "$py0" first1
crop 12 17 "$px0" $((py0 + 25)) first2
ink=$(convert "$tmp/label1.png" -threshold 50% -negate -format '%[fx:int(mean*w*h)]' info:)
diff_all=$(compare -metric AE "$tmp/label1.png" "$tmp/label2.png" null: 2>&1 | cut -d' ' -f1)
diff_first=$(compare -metric AE "$tmp/first1.png" "$tmp/first2.png" null: 2>&1 | cut -d' ' -f1)
note "label ink: $ink dark pixels; labels differ in $diff_all pixels, first character in $diff_first"
[ "$ink" -ge 40 ] || fail "Label1 has almost no ink ($ink dark pixels)"
[ "$diff_all" -ge 20 ] || fail "Label1 and Label2 look alike: missing-glyph boxes?"
[ "$diff_first" -le 2 ] || fail "the shared first character renders differently ($diff_first pixels)"

# --- close through the window manager ---
app_close
note "window closed through the window manager, program ended with status 0"

[ -f "$ini" ] || fail "no settings file beside the executable"
grep -q '^Width=800' "$ini" && grep -q '^Left=5' "$ini" || fail "settings file lacks the placement: $(head -6 "$ini")"
note "settings file written beside the executable with the placement 5,5 800x600"
echo "PASS"
