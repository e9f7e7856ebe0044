#!/usr/bin/env bash
# Installs a build folder into a temporary DESTDIR and checks what an installation holds: exactly
# the expected files, a valid desktop entry and AppStream metadata, PNG icons of their sizes,
# both manual pages, and an installed ramelo-render that runs.
# Usage: install_test.sh BUILD_DIR PREFIX
set -uo pipefail

build=${1:?usage: install_test.sh BUILD_DIR PREFIX}
prefix=${2:?usage: install_test.sh BUILD_DIR PREFIX}
id=org.ramelo.Ramelo

fail() { echo "FAIL: $*" >&2; failed=1; }
failed=0
for tool in desktop-file-validate appstreamcli identify zcat; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
DESTDIR="$tmp/root" cmake --install "$build" >"$tmp/install.log" 2>&1 \
  || { cat "$tmp/install.log" >&2; echo "FAIL: cmake --install failed" >&2; exit 1; }
root="$tmp/root$prefix"

# --- exactly these files, nothing more ---
expected="bin/ramelo
bin/ramelo-render
share/applications/$id.desktop
share/icons/hicolor/scalable/apps/$id.svg"
for side in 16 22 24 32 48 64 128 256; do
  expected+=$'\n'"share/icons/hicolor/${side}x${side}/apps/$id.png"
done
expected+="
share/man/man1/ramelo-render.1.gz
share/man/man1/ramelo.1.gz
share/metainfo/$id.metainfo.xml"
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
expected=$(LC_ALL=C sort <<<"$expected")
if [ "$actual" != "$expected" ]; then
  fail "installed files differ from the expected list:"
  diff <(echo "$expected") <(echo "$actual") >&2
fi

for exe in ramelo ramelo-render; do
  [ -x "$root/bin/$exe" ] || fail "bin/$exe is not executable"
done

# --- desktop entry and metadata ---
desktop="$root/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate refused the desktop entry"
grep -qx 'Exec=ramelo' "$desktop" || fail "the desktop entry does not start ramelo"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
grep -q '^GenericName\[ja\]=' "$desktop" || fail "no Japanese generic name"
grep -q '^Comment\[ja\]=' "$desktop" || fail "no Japanese comment"
metainfo="$root/share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refused the metadata"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
  || fail "the metadata does not launch the installed desktop entry"
version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo")

# --- icons: each PNG of the size its folder names, all from the one SVG ---
for side in 16 22 24 32 48 64 128 256; do
  png="$root/share/icons/hicolor/${side}x${side}/apps/$id.png"
  got=$(identify -format '%m %wx%h' "$png" 2>&1)
  [ "$got" = "PNG ${side}x${side}" ] || fail "$png is '$got', not a ${side}x${side} PNG"
done
grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"

# --- manual pages ---
render1=$(zcat "$root/share/man/man1/ramelo-render.1.gz")
grep -q '^\.TH RAMELO-RENDER' <<<"$render1" || fail "ramelo-render(1) has no title line"
for option in output settings slot preset set size scale background seed count; do
  grep -q -- "-\\\\-$option" <<<"$render1" || fail "ramelo-render(1) does not describe --$option"
done
# Each option's own line names that option alone (an option whose text began with another
# option ran into its name), and the page lists the keys of --set and the exit status 130.
glued='\\fR( <[^>]*>)?  +\\fB\\-'
if grep -A1 '^\.TP' <<<"$render1" | grep -qE -- "$glued"; then
  fail "ramelo-render(1) runs an option's text into its name: $(grep -E -- "$glued" <<<"$render1" | head -1)"
fi
for key in TreeWidth GRate NumberOfDivision BranchDirection LeafSize; do
  grep -q "^$key=" <<<"$render1" || fail "ramelo-render(1) does not list the key $key of --set"
done
grep -q '^130$' <<<"$render1" || fail "ramelo-render(1) does not give the exit status 130"
ramelo1=$(zcat "$root/share/man/man1/ramelo.1.gz")
grep -q '^\.TH RAMELO 1' <<<"$ramelo1" || fail "ramelo(1) has no title line"
# The panel's table: every label with its English meaning and range.
for row in '幹の太さ.*Trunk width.*1 to 60' '次の角度の変化(%).*50.0 to 150.0' '保存／読み込み'; do
  grep -q -- "$row" <<<"$ramelo1" || fail "ramelo(1) has no row '$row' in the panel's table"
done

# --- the installed renderer runs ---
out=$("$root/bin/ramelo-render" --version) || fail "installed ramelo-render --version failed"
[ "$out" = "ramelo-render $version" ] || fail "--version printed '$out', the metadata says $version"
"$root/bin/ramelo-render" --seed 1 --size 64x48 -o "$tmp/tree.png" \
  || fail "the installed ramelo-render could not draw a tree"
[ "$(identify -format '%wx%h' "$tmp/tree.png" 2>/dev/null)" = 64x48 ] || fail "no 64x48 picture drawn"

[ "$failed" = 0 ] && echo "installed $(wc -l <<<"$actual") files under $prefix: all checks passed"
exit "$failed"
