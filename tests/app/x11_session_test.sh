#!/usr/bin/env bash
# The real program on a real desktop (Xvfb + openbox), driven with the mouse and keyboard
# through xdotool, one scenario per run:
#   hover-export     the pointer wanders over the panel, then the favourites dialog saves a PNG,
#                    which must be the picture on screen; message boxes are titled "Ramelo"
#   min-size         slow and fast drags of the frame's corner towards 500 x 400 never leave the
#                    window below 800 x 600, and closing saves the size it really has
#   value-boxes      a right-click menu, a middle click and a drop on a value box change nothing
#   placement        a placement stored off every screen opens on the screen; one whose title
#                    bar is on the screen opens exactly as stored
#   hidpi            at QT_SCALE_FACTOR=2 the picture on screen is `ramelo-render --scale 2` of
#                    the same tree, not the picture of scale 1 enlarged
#   favourites       a favourite read back shows the very tree it was stored with, also after
#                    redraws; Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y take a change back and forth
#   two-copies       two running copies, each with its favourites dialog open, store a slot each
#                    and close their dialogs in turn: both names stay in the file
#   hover-preview    resting the pointer on a stored slot's row shows that very tree, small
#   replace-picture  saving over an existing picture asks first; "No" returns to the file-save
#                    dialog and keeps the old file, which then saves under another name
# Usage: x11_session_test.sh SCENARIO RAMELO RAMELO_RENDER TEXT_SOURCE
# Exit 77: skipped (no X server could start).
here=$(cd "$(dirname "$0")" && pwd)
scenario=${1:?usage: x11_session_test.sh SCENARIO RAMELO RAMELO_RENDER TEXT_SOURCE}
exe=${2:?}
render=${3:?}
text_source=${4:?}
# shellcheck source=tests/app/x11_session.sh
. "$here/x11_session.sh"

# ---------------------------------------------------------------- hover-export
hover_export() {
  x11_start 1280x1024x24
  install_app "$exe"
  app_start
  settle_geometry
  panel_origin
  # The default tree has random lengths and spreads: every pass draws another tree.
  local points=("614 93" "646 93" "678 93" "710 93" "695 29" "598 17" "598 44" "662 142"
    "403 65" "410 85" "519 65" "520 85" "285 19" "285 44" "285 119" "385 20" "445 140")
  local round p
  for round in 1 2 3; do
    for p in "${points[@]}"; do
      # shellcheck disable=SC2086
      xdotool mousemove $(at $p)
      sleep 0.05
    done
  done
  xdotool mousemove $(at 5 5)
  sleep 0.5
  shot before
  picture_rect 796 402
  crop_picture before screen-before

  # "保存／読み込み", then "Save to Image File..." in the favourites dialog, then the file name.
  # shellcheck disable=SC2046
  xdotool mousemove $(at 662 142) click 1
  local dialog=""
  find_dialog() { dialog=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Save your favorite trees$' | head -1); [ -n "$dialog" ]; }
  wait_for 30 find_dialog || fail "the favourites dialog did not open"
  settle_geometry "$dialog" || fail "the favourites dialog did not settle"
  local dx=$cx dy=$cy
  note "favourites dialog at $dx,$dy"
  geometry
  xdotool mousemove $((dx + 88)) $((dy + 347)) click 1
  answer_file_dialog "$pictures/tree.png" "$dialog"
  sleep 0.5
  xdotool mousemove $((dx + 472)) $((dy + 347)) click 1  # Close
  dialog_closed() { ! xdotool search --all --onlyvisible --pid "$app_pid" --name '^Save your favorite trees$' >/dev/null 2>&1; }
  wait_for 30 dialog_closed || fail "the favourites dialog did not close"
  sleep 0.5
  shot after
  crop_picture after screen-after

  [ "$(identify -format '%wx%h' "$pictures/tree.png")" = 796x402 ] || fail "the PNG is not 796x402"
  resized "$pictures/tree.png" "$tmp/saved.png" "$pic_w" "$pic_h"
  local before after
  before=$(difference "$tmp/saved.png" "$tmp/screen-before.png")
  after=$(difference "$tmp/saved.png" "$tmp/screen-after.png")
  note "saved PNG against the screen: before the dialog $before, after it $after"

  # A new tree ("書き直す"), to show how far apart two trees of this kind are.
  xdotool mousemove $(at 695 29) click 1
  sleep 1
  shot redrawn
  crop_picture redrawn screen-redrawn
  local other
  other=$(difference "$tmp/saved.png" "$tmp/screen-redrawn.png")
  note "saved PNG against the next tree: $other"
  less 0.05 "$other" || fail "a redrawn tree looks like the saved one ($other): the comparison proves nothing"
  less "$before" 0.02 || fail "the saved PNG is not the tree that was on screen ($before)"
  less "$after" 0.02 || fail "the saved PNG is not the tree on screen after the dialog ($after)"

  # The about box behind the emblem: a message box titled "Ramelo".
  xdotool mousemove $(at 24 24) click 1
  local box=""
  find_box() { box=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Ramelo$' | head -1); [ -n "$box" ]; }
  wait_for 30 find_box || fail "no message box titled 'Ramelo'"
  xdotool windowactivate --sync "$box" >/dev/null 2>&1
  xdotool key --clearmodifiers Return
  box_closed() { ! xdotool search --all --onlyvisible --pid "$app_pid" --name '^Ramelo$' >/dev/null 2>&1; }
  wait_for 30 box_closed || fail "the about box did not close"
  app_close
}

# ---------------------------------------------------------------- min-size
# drag_corner X Y STEPS: drags the frame's bottom-right corner to the screen point (X, Y) in
# STEPS moves; $during is the size just before the button was released.
drag_corner() {
  settle_geometry
  local sx=$((ox + ow - 4)) sy=$((oy + oh - 2)) i
  xdotool mousemove "$sx" "$sy"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.1
  for ((i = 1; i <= $3; i++)); do
    xdotool mousemove $((sx + ($1 - sx) * i / $3)) $((sy + ($2 - sy) * i / $3))
    [ "$3" -gt 3 ] && sleep 0.03
  done
  geometry
  during="${ow}x${oh}"
  xdotool mouseup 1
  settle_geometry || fail "the window did not settle"
  note "drag to ($1,$2) in $3 steps: ${during} while held, ${ow}x${oh} after"
}

min_size() {
  x11_start 1280x1024x24
  install_app "$exe"
  app_start
  wait_for 30 outer_is 5 5 800 600 || fail "opened at ${ow}x${oh}, not 800x600"
  # Outwards first: the corner is really taken hold of.
  drag_corner 905 685 10
  [ "$ow" -ge 890 ] && [ "$oh" -ge 670 ] || fail "dragging the corner outwards did not resize (${ow}x${oh})"
  local steps
  for steps in 20 2 20 2 1 2 20 1; do
    drag_corner $((ox + 500)) $((oy + 400)) "$steps"
    [ "$ow" -ge 800 ] && [ "$oh" -ge 600 ] || fail "left at ${ow}x${oh} after a drag in $steps steps"
    [ "${during%x*}" -ge 800 ] && [ "${during#*x}" -ge 600 ] || fail "${during} while the corner was held"
  done
  [ "$ow,$oh" = "800,600" ] || fail "stopped at ${ow}x${oh}, not at the minimum 800x600"
  app_close
  [ "$(ini_value Width)x$(ini_value Height)" = "${ow}x${oh}" ] ||
    fail "saved $(ini_value Width)x$(ini_value Height), the window was ${ow}x${oh}"
  note "closed at ${ow}x${oh}, saved the same"
}

# ---------------------------------------------------------------- value-boxes
value_boxes() {
  x11_start 1280x1024x24
  install_app "$exe"
  app_start
  settle_geometry
  panel_origin
  # Another program offering "999": clipboard, selection and a drag.
  QT_QPA_PLATFORM=xcb "$text_source" 1000 800 >"$tmp/source.log" 2>&1 &
  started+=($!)
  local source=""
  find_source() { source=$(xdotool search --onlyvisible --name '^ramelo-text-source$' | head -1); [ -n "$source" ]; }
  wait_for 60 find_source || fail "the text source did not show"
  sleep 0.5
  local box_x box_y boxes=("198 18" "198 68" "198 143")  # EditTW, EditBL, EditCBL
  shot before
  local b crop="37x22"
  for b in "${boxes[@]}"; do
    read -r box_x box_y < <(at $b)
    # The right-click menu: its Paste (P), Cut (T) and Delete (D) entries, where there are any.
    local key
    for key in p t d; do
      xdotool mousemove "$box_x" "$box_y" click 3
      sleep 0.4
      xdotool key "$key"
      sleep 0.2
      xdotool key Escape
      sleep 0.2
    done
    # A middle click pastes the selection.
    xdotool mousemove "$box_x" "$box_y" click 2
    sleep 0.3
    # A drop of the text.
    geometry "$source"
    local sx=$((cx + 80)) sy=$((cy + 40)) i
    geometry
    xdotool mousemove "$sx" "$sy" mousedown 1
    for i in 1 2 3 4 5 6 7 8 9 10; do
      xdotool mousemove $((sx + (box_x - sx) * i / 10)) $((sy + (box_y - sy) * i / 10))
      sleep 0.05
    done
    sleep 0.3
    xdotool mouseup 1
    sleep 0.5
  done
  xdotool mousemove $(at 5 5)
  sleep 0.5
  shot after
  for b in "${boxes[@]}"; do
    read -r box_x box_y < <(at $b)
    local geom="${crop}+$((box_x - 18))+$((box_y - 11))"
    convert "$tmp/before.png" -crop "$geom" +repage "$tmp/box-before.png"
    convert "$tmp/after.png" -crop "$geom" +repage "$tmp/box-after.png"
    local changed
    changed=$(compare -metric AE "$tmp/box-before.png" "$tmp/box-after.png" null: 2>&1 | cut -d' ' -f1)
    note "value box at panel ($b): $changed pixels changed"
    [ "$changed" -eq 0 ] || fail "the value box at panel ($b) changed"
  done
  app_close
  [ "$(ini_value TreeWidth)" = 20 ] || fail "TreeWidth saved as $(ini_value TreeWidth)"
}

# ---------------------------------------------------------------- placement
placement() {
  x11_start 1280x1024x24
  install_app "$exe"
  # A second monitor was unplugged: the stored place lies off the one screen.
  printf '[Window]\r\nLeft=3000\r\nTop=2000\r\nWidth=800\r\nHeight=600\r\n' >"$ini"
  app_start
  wait_for 30 outer_is 480 424 800 600 ||
    fail "opened at ${ow}x${oh}+${ox}+${oy}, expected 800x600+480+424 (the nearest place on the screen)"
  note "stored 3000,2000: opened at $ox,$oy, wholly on the 1280x1024 screen"
  app_close
  # Partly off the screen, title bar on it: exactly as stored.
  printf '[Window]\r\nLeft=1000\r\nTop=700\r\nWidth=900\r\nHeight=650\r\n' >"$ini"
  app_start
  wait_for 30 outer_is 1000 700 900 650 ||
    fail "opened at ${ow}x${oh}+${ox}+${oy}, expected exactly as stored, 900x650+1000+700"
  note "stored 1000,700: opened exactly there"
  app_close
}

# ---------------------------------------------------------------- hidpi
hidpi() {
  x11_start 2400x1600x24
  install_app "$exe"
  # A tree without random options, with leaves: the window and ramelo-render draw the same.
  printf '[Ramelo]\r\nNumOfBranch=6\r\n[Option]\r\nLeaf=1\r\nTypeOfLeaf=1\r\nBranchLengthVar=0\r\nBranchWidthVar=0\r\n' >"$ini"
  cp "$ini" "$tmp/tree.ini"
  app_start QT_SCALE_FACTOR=2
  settle_geometry
  sleep 0.5
  shot dense
  app_close
  # The picture's logical size follows from the outer size the window had (saved at close).
  local bw=$(($(ini_value Width) - 4)) bh=$(($(ini_value Height) - 198))
  note "client ${cw}x${ch} screen pixels, picture ${bw}x${bh} logical"
  picture_rect "$bw" "$bh" 2
  crop_picture dense screen
  "$render" --settings "$tmp/tree.ini" --size "${bw}x${bh}" --scale 2 -o "$tmp/r2.png" 2>/dev/null ||
    fail "ramelo-render --scale 2 failed"
  "$render" --settings "$tmp/tree.ini" --size "${bw}x${bh}" --scale 1 -o "$tmp/r1.png" 2>/dev/null ||
    fail "ramelo-render --scale 1 failed"
  resized "$tmp/r2.png" "$tmp/r2-shown.png" "$pic_w" "$pic_h"
  resized "$tmp/r1.png" "$tmp/r1-shown.png" "$pic_w" "$pic_h"
  local sharp soft
  sharp=$(difference "$tmp/screen.png" "$tmp/r2-shown.png")
  soft=$(difference "$tmp/screen.png" "$tmp/r1-shown.png")
  note "screen against ramelo-render --scale 2: $sharp; against the scale-1 picture enlarged: $soft"
  less "$sharp" 0.008 || fail "the picture on screen is not ramelo-render --scale 2 of the tree ($sharp)"
  less "$(awk -v s="$sharp" 'BEGIN { print 2 * s }')" "$soft" ||
    fail "the picture on screen is as close to the enlarged scale-1 picture ($soft) as to --scale 2 ($sharp)"
}

# ---------------------------------------------------------------- favourites
# A settings file whose slot 1 holds a tree with every random option on, and its seed.
write_autumn_slot() {
  printf '%s\n' '[Memory1]' TreeWidth=11 TreeLength=109 BranchLength=59 BranchWidth=69 \
    GRate=0.813 CenterBranchLength=152 Leaf=1 TypeOfLeaf=3 BranchLengthVar=1 BranchWidthVar=1 \
    RandomTree=1 WindingBranch=1 NumberOfDivision=3 BranchDirection=1 NumOfBranch=7 \
    'Memo=紅葉の木' Seed=9876543210987654321 >"$ini"
}

# Slot 1 holds a tree with every random option on, and its seed. Reading it, redrawing and
# reading it again shows the same pixels; so does Ctrl+Z after a change, and Ctrl+Shift+Z and
# Ctrl+Y bring the change back.
favourites() {
  x11_start 1280x1024x24
  install_app "$exe"
  write_autumn_slot
  app_start
  settle_geometry
  panel_origin
  picture_rect 796 402
  local dialog=""
  find_favourites() { dialog=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Save your favorite trees$' | head -1); [ -n "$dialog" ]; }
  favourites_closed() { ! xdotool search --all --onlyvisible --pid "$app_pid" --name '^Save your favorite trees$' >/dev/null 2>&1; }
  read_slot_1() {
    # shellcheck disable=SC2046
    xdotool mousemove $(at 662 142) click 1  # "保存／読み込み"
    wait_for 30 find_favourites || fail "the favourites dialog did not open"
    local mx=$cx my=$cy mw=$cw mh=$ch
    settle_geometry "$dialog" || fail "the favourites dialog did not settle"
    local dx=$cx dy=$cy
    cx=$mx cy=$my cw=$mw ch=$mh
    xdotool mousemove $((dx + 8 + 128 + 40)) $((dy + 48 + 24 + 11)) click 1  # "Read 01"
    sleep 0.3
    xdotool mousemove $((dx + 408 + 64)) $((dy + 336 + 11)) click 1  # "Close"
    wait_for 30 favourites_closed || fail "the favourites dialog did not close"
  }
  picture() {  # picture NAME: the picture on screen, once the last paint has reached it
    sleep 0.8
    shot "$1-root"
    crop_picture "$1-root" "$1"
  }
  same() {  # same A B: the two pictures differ in no pixel
    local ae
    ae=$(compare -metric AE "$tmp/$1.png" "$tmp/$2.png" null: 2>&1 | cut -d' ' -f1)
    note "$1 and $2 differ in $ae pixels"
    [ "$ae" = "0" ]
  }
  key() {
    xdotool windowactivate --sync "$wid" >/dev/null 2>&1
    xdotool key --clearmodifiers "$1"
  }

  read_slot_1
  picture read1
  # shellcheck disable=SC2046
  xdotool mousemove $(at 695 29) click 1 click 1  # "書き直す" twice
  picture redrawn
  same read1 redrawn && fail "書き直す drew the same tree"
  read_slot_1
  picture read2
  same read1 read2 || fail "reading the slot again drew another tree"

  # shellcheck disable=SC2046
  xdotool mousemove $(at 695 29) click 1  # another tree on screen, then the favourite again
  read_slot_1
  xdotool mousemove $((cx + cw / 2)) $((cy + 40)) click 5  # wheel down: one level less
  picture changed
  same read1 changed && fail "the wheel changed nothing"
  key ctrl+z
  picture undone
  same read1 undone || fail "Ctrl+Z did not bring the favourite's tree back"
  key ctrl+shift+z
  picture redone
  same changed redone || fail "Ctrl+Shift+Z did not bring the change back"
  key ctrl+z
  key ctrl+y
  picture redone2
  same changed redone2 || fail "Ctrl+Y did not bring the change back"
  cp "$tmp/read1.png" "${RAMELO_SCREENSHOT:-$PWD/x11_favourites.png}" 2>/dev/null
  app_close
  [ "$(ini_value Seed)" = 9876543210987654321 ] || fail "the slot lost its seed"
}

# ---------------------------------------------------------------- dialogs of the favourites
# The favourites dialog of the window $wid: opens it and sets $dialog, $dx, $dy (its client
# area's origin); the main window's geometry stays in cx, cy, cw, ch.
open_favourites() {
  local mx mw my mh
  xdotool windowactivate --sync "$wid" >/dev/null 2>&1
  settle_geometry
  mx=$cx my=$cy mw=$cw mh=$ch
  panel_origin
  # shellcheck disable=SC2046
  xdotool mousemove $(at 662 142) click 1  # "保存／読み込み"
  dialog=""
  find_favourites() { dialog=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Save your favorite trees$' | head -1); [ -n "$dialog" ]; }
  wait_for 30 find_favourites || fail "the favourites dialog did not open"
  settle_geometry "$dialog" || fail "the favourites dialog did not settle"
  dx=$cx dy=$cy
  cx=$mx cy=$my cw=$mw ch=$mh
}
favourites_closed() { ! xdotool search --all --onlyvisible --pid "$app_pid" --name '^Save your favorite trees$' >/dev/null 2>&1; }
close_favourites() {
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
  xdotool mousemove $((dx + 408 + 64)) $((dy + 336 + 11)) click 1  # "Close"
  wait_for 30 favourites_closed || fail "the favourites dialog did not close"
}
# store_slot N NAME: "Save NN" in the open favourites dialog, NAME in the save-name dialog, "Save".
store_slot() {
  local named=""
  find_named() { named=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Ramelo - Save data$' | head -1); [ -n "$named" ]; }
  named_closed() { ! xdotool search --all --onlyvisible --pid "$app_pid" --name '^Ramelo - Save data$' >/dev/null 2>&1; }
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
  xdotool mousemove $((dx + 8 + 32 + 40)) $((dy + 48 + 24 * $1 + 11)) click 1
  wait_for 30 find_named || fail "the save-name dialog did not open"
  settle_geometry "$named" || fail "the save-name dialog did not settle"
  xdotool windowactivate --sync "$named" >/dev/null 2>&1
  xdotool type --delay 30 "$2"
  xdotool mousemove $((cx + 104 + 68)) $((cy + 64 + 11)) click 1  # "Save"
  wait_for 30 named_closed || fail "the save-name dialog did not close"
}
# memo N: the name of slot N in the settings file.
memo() {
  awk -v s="[memory$1]" 'BEGIN { IGNORECASE = 1 }
    { sub(/\r$/, "") } /^\[/ { in_s = (tolower($0) == s); next }
    in_s && tolower($0) ~ /^memo=/ { print substr($0, 6); exit }' "$ini"
}

two_copies() {
  x11_start 1280x1024x24
  install_app "$exe"
  printf '%s\r\n' '[Memory1]' 'Memo=Ash' '[Memory4]' 'Memo=Pine' >"$ini"
  app_start
  local a_pid=$app_pid a_wid=$wid
  app_start
  local b_pid=$app_pid b_wid=$wid
  [ "$a_wid" != "$b_wid" ] || fail "the two copies share one window"

  app_pid=$a_pid wid=$a_wid
  open_favourites
  local a_dialog=$dialog a_dx=$dx a_dy=$dy
  app_pid=$b_pid wid=$b_wid
  open_favourites
  note "both favourites dialogs open"
  shot both-open
  store_slot 2 "B-tree"
  close_favourites
  [ "$(memo 2)" = "B-tree" ] || fail "copy B did not store slot 2: '$(memo 2)'"

  app_pid=$a_pid wid=$a_wid dialog=$a_dialog dx=$a_dx dy=$a_dy
  store_slot 3 "A-tree"
  close_favourites
  note "slot names after both closes: 1 '$(memo 1)', 2 '$(memo 2)', 3 '$(memo 3)', 4 '$(memo 4)'"
  [ "$(memo 2)" = "B-tree" ] || fail "closing copy A's dialog wiped copy B's slot 2: '$(memo 2)'"
  [ "$(memo 3)" = "A-tree" ] || fail "copy A's slot 3 is '$(memo 3)'"
  [ "$(memo 1)" = "Ash" ] && [ "$(memo 4)" = "Pine" ] || fail "an untouched name changed"
  "$render" --settings "$ini" --slot 2 -o "$tmp/slot2.png" >"$tmp/render.log" 2>&1 ||
    fail "ramelo-render cannot draw slot 2: $(cat "$tmp/render.log")"

  app_close
  app_pid=$b_pid wid=$b_wid
  app_close
  [ "$(memo 2)" = "B-tree" ] && [ "$(memo 3)" = "A-tree" ] || fail "the exit saves changed the names"
  cp "$tmp/both-open.png" "${RAMELO_SCREENSHOT:-$PWD/x11_two-copies.png}" 2>/dev/null
}

hover_preview() {
  x11_start 1280x1024x24
  install_app "$exe"
  write_autumn_slot
  cp "$ini" "$tmp/ini-before"
  app_start
  open_favourites
  local px=$((dx + 8 + 224 + 100)) py=$((dy + 48 + 24 + 11))
  xdotool mousemove $((px - 5)) "$py" sleep 0.2 mousemove "$px" "$py"
  sleep 1
  shot preview-root
  # The preview: 240 x 122 inside a border of one pixel, 16 pixels below and right of the pointer.
  convert "$tmp/preview-root.png" -crop "240x122+$((px + 17))+$((py + 17))" +repage "$tmp/preview.png"
  "$render" --settings "$ini" --slot 1 -o "$tmp/slot1.png" >/dev/null 2>&1 || fail "ramelo-render cannot draw slot 1"
  "$render" --settings "$ini" --slot 1 --seed 1 -o "$tmp/other.png" >/dev/null 2>&1 || fail "ramelo-render cannot draw slot 1"
  resized "$tmp/slot1.png" "$tmp/slot1-small.png" 240 122
  resized "$tmp/other.png" "$tmp/other-small.png" 240 122
  local same other
  same=$(difference "$tmp/preview.png" "$tmp/slot1-small.png")
  other=$(difference "$tmp/preview.png" "$tmp/other-small.png")
  note "the preview against the slot's tree: $same, against another seed's: $other"
  less "$same" 0.06 || fail "the preview is not the slot's tree ($same)"
  less "$same" "$(awk -v o="$other" 'BEGIN { print o / 2 }')" ||
    fail "the preview is as close to another tree ($other) as to the slot's ($same)"
  xdotool mousemove $((dx + 300)) $((dy + 20))  # off the rows
  sleep 0.5
  shot after-root
  convert "$tmp/after-root.png" -crop "240x122+$((px + 17))+$((py + 17))" +repage "$tmp/after.png"
  less 0.02 "$(difference "$tmp/after.png" "$tmp/preview.png")" || fail "the preview stayed after the pointer left"
  cmp -s "$ini" "$tmp/ini-before" || fail "the preview changed the settings file"
  close_favourites
  app_close
  cp "$tmp/preview-root.png" "${RAMELO_SCREENSHOT:-$PWD/x11_hover-preview.png}" 2>/dev/null
}

replace_picture() {
  x11_start 1280x1024x24
  install_app "$exe"
  convert -size 40x30 xc:red "$pictures/old.png"
  local old_sum
  old_sum=$(md5sum <"$pictures/old.png")
  app_start
  open_favourites
  local files=""
  find_file_dialog() {
    files=$(xdotool search --all --onlyvisible --pid "$app_pid" --name . 2>/dev/null | grep -v -x -e "$wid" -e "$dialog" | head -1)
    [ -n "$files" ]
  }
  xdotool mousemove $((dx + 88)) $((dy + 347)) click 1  # "Save to Image File..."
  wait_for 30 find_file_dialog || fail "the file-save dialog did not open"
  settle_geometry "$files"
  xdotool windowactivate --sync "$files" >/dev/null 2>&1
  sleep 0.5
  shot file-dialog
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 50 "old.png"
  xdotool key --clearmodifiers Return
  local question=""
  find_question() {
    question=$(xdotool search --all --onlyvisible --pid "$app_pid" --name . 2>/dev/null | grep -v -x -e "$wid" -e "$dialog" -e "$files" | head -1)
    [ -n "$question" ]
  }
  wait_for 30 find_question || fail "no question before replacing old.png"
  settle_geometry "$question"
  sleep 0.5
  shot question
  note "the question: '$(xdotool getwindowname "$question")'"
  xdotool windowactivate --sync "$question" >/dev/null 2>&1
  xdotool key --clearmodifiers Escape  # "No"
  question_gone() { ! xwininfo -id "$question" 2>/dev/null | grep -q IsViewable; }
  wait_for 30 question_gone || fail "the question stayed open after No"
  sleep 0.5
  xwininfo -id "$files" 2>/dev/null | grep -q IsViewable || fail "No did not return to the file-save dialog"
  [ "$(md5sum <"$pictures/old.png")" = "$old_sum" ] || fail "old.png changed although the answer was No"
  ls "$pictures" >"$tmp/pictures.txt"
  [ "$(cat "$tmp/pictures.txt")" = "old.png" ] || fail "something was written: $(cat "$tmp/pictures.txt")"

  # Still the live dialog: another name saves.
  xdotool windowactivate --sync "$files" >/dev/null 2>&1
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 50 "new.png"
  xdotool key --clearmodifiers Return
  wait_for 30 test -s "$pictures/new.png" || fail "no PNG was saved after the question"
  [ "$(identify -format '%wx%h' "$pictures/new.png")" = 796x402 ] || fail "new.png is not the picture"
  [ "$(md5sum <"$pictures/old.png")" = "$old_sum" ] || fail "old.png changed"
  close_favourites
  app_close
  cp "$tmp/question.png" "${RAMELO_SCREENSHOT:-$PWD/x11_replace-picture.png}" 2>/dev/null
  cp "$tmp/file-dialog.png" "$(dirname "${RAMELO_SCREENSHOT:-$PWD/x}")/x11_replace-picture-dialog.png" 2>/dev/null
}

case "$scenario" in
  hover-export) hover_export ;;
  min-size) min_size ;;
  value-boxes) value_boxes ;;
  placement) placement ;;
  hidpi) hidpi ;;
  favourites) favourites ;;
  two-copies) two_copies ;;
  hover-preview) hover_preview ;;
  replace-picture) replace_picture ;;
  *) fail "unknown scenario $scenario" ;;
esac
echo "PASS"
