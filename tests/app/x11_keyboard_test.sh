#!/usr/bin/env bash
# The real program driven by the keyboard alone (xdotool key and type, no pointer): Tab through
# the panel changing every parameter, store the tree as a favourite, export the picture, apply
# a preset, read the favourite back, close. The settings file must then hold what the keys set,
# and the export a PNG file.
# usage: x11_keyboard_test.sh RAMELO
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11_session.sh"
ramelo=${1:?usage: x11_keyboard_test.sh RAMELO}

keys() { xdotool key --clearmodifiers --delay 120 "$@"; sleep 0.3; }

# section_value SECTION KEY: KEY's value in SECTION of the settings file.
section_value() {
  awk -v s="[$1]" -v k="$2" '{ sub(/\r$/, "") } /^\[/ { in_s = ($0 == s) }
    in_s && index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }' "$ini"
}

dialog=""
find_dialog() {
  dialog=$(xdotool search --all --onlyvisible --pid "$app_pid" --name "^$1\$" 2>/dev/null | head -1)
  [ -n "$dialog" ]
}
dialog_gone() { ! xdotool search --all --onlyvisible --pid "$app_pid" --name "^$1\$" >/dev/null 2>&1; }
open_favourites() {
  keys Return
  wait_for 30 find_dialog 'Save your favorite trees' || fail "Return on 保存／読み込み opened no dialog"
  sleep 0.5
}

x11_start 1024x768x24
install_app "$ramelo"
app_start LANG=C LC_ALL=C LANGUAGE=
settle_geometry
xdotool windowactivate --sync "$wid" >/dev/null 2>&1
sleep 0.5

# The focus starts on the emblem; Tab goes row by row.
keys Tab Right Right Right   # trunk width 20 -> 23
keys Tab Prior               # trunk length 135 -> 175 (a page is a tenth of 3..400)
keys Tab Left Left Left Left Left  # side branches 75 -> 70
keys Tab End                 # spread angle -> 150
keys Tab Next                # spread change 87.0 -> 77.0 per cent
keys Tab Home                # centre branch -> 10
keys Tab Right               # green leaves -> autumn leaves
keys Tab space               # leaves on
keys Tab space               # length variation off
keys Tab space               # breaks on
keys Tab space               # spread variation off
keys Tab space               # winding on
keys Tab Left                # two-way -> alternating (round the group)
keys Tab Left                # normal -> downwards
keys Tab Return              # grow: 5 -> 6 levels
keys Tab Return              # redraw
keys Tab Return Return       # reduce twice: 4 levels
shot panel

# Store the tree in slot 1 as "kbd tree", then export the picture, all in the dialog.
keys Tab Tab Tab Tab Tab     # A B C D, then 保存／読み込み
open_favourites
favourites=$dialog
keys Tab Return              # Save 01
wait_for 30 find_dialog 'Ramelo - Save data' || fail "Save 01 opened no save-name dialog"
sleep 0.5
xdotool type --delay 80 "kbd tree"
keys Tab Return              # Save
wait_for 30 dialog_gone 'Ramelo - Save data' || fail "the save-name dialog did not close"
sleep 0.5
keys shift+Tab shift+Tab shift+Tab shift+Tab  # back past the emblem to "Save to Image File..."
keys Return
files=""
find_files() {
  files=$(xdotool search --all --onlyvisible --pid "$app_pid" --name . 2>/dev/null |
    grep -v -x -e "$wid" -e "$favourites" | head -1)
  [ -n "$files" ]
}
wait_for 30 find_files || fail "Return on Save to Image File... opened no file dialog"
sleep 1
keys ctrl+a
xdotool type --delay 60 "kbd.png"
keys Return
wait_for 30 test -s "$pictures/kbd.png" || fail "no picture was exported into the Pictures folder"
[ "$(identify -format '%m' "$pictures/kbd.png" 2>/dev/null)" = PNG ] || fail "the export is no PNG"
sleep 0.5
keys Tab Tab Return          # the list of types, then Close
wait_for 30 dialog_gone 'Save your favorite trees' || fail "Close did not close the dialog"
sleep 0.5

# Preset A changes everything; reading slot 1 back brings the keys' tree again.
keys shift+Tab shift+Tab shift+Tab shift+Tab Return   # D C B A: preset A
keys Tab Tab Tab Tab         # to 保存／読み込み
open_favourites
keys Tab Tab Return          # Read 01
sleep 0.5
keys Escape
wait_for 30 dialog_gone 'Save your favorite trees' || fail "Escape did not close the dialog"
shot end
app_close

expected=(Ramelo:TreeWidth=23 Ramelo:TreeLength=175 Ramelo:BranchLength=70
  Ramelo:BranchWidth=150 Ramelo:GRate=0.77 Ramelo:CenterBranchLength=10 Ramelo:NumOfBranch=4
  Option:Leaf=1 Option:TypeOfLeaf=3 Option:BranchLengthVar=0 Option:BranchWidthVar=0
  Option:RandomTree=1 Option:WindingBranch=1 Option:NumberOfDivision=1 Option:BranchDirection=2
  Memory1:Memo="kbd tree" Memory1:TreeWidth=23 Memory1:BranchWidth=150 Memory1:NumOfBranch=4)
bad=0
for e in "${expected[@]}"; do
  section=${e%%:*} rest=${e#*:} key=${rest%%=*} want=${rest#*=}
  got=$(section_value "$section" "$key")
  got=${got%\"}; got=${got#\"}; want=${want%\"}; want=${want#\"}
  if [ "$got" != "$want" ]; then
    echo "[$section] $key is '$got', the keys set '$want'" >&2
    bad=1
  fi
done
[ "$bad" = 0 ] || { cat "$ini" >&2; fail "the settings file does not hold what the keys set"; }
note "passed"
