#!/usr/bin/env bash
# Makes the Debian package from an existing build folder with CPack (no second build: the
# binaries are the build's own, stripped) and checks the package: its control fields, the
# dependencies found from the binaries and named by hand, and the files it lists.
# `make package` makes the real package from a Release build; this checks the packaging rules.
# Usage: package_test.sh BUILD_DIR        Exit 77: skipped (no Debian packaging tools here).
set -uo pipefail

build=${1:?usage: package_test.sh BUILD_DIR}
id=org.ramelo.Ramelo

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is missing, no Debian package can be made here" >&2
    exit 77
  fi
done

fail() { echo "FAIL: $*" >&2; failed=1; }
failed=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" \
  -D CPACK_PACKAGING_INSTALL_PREFIX=/usr >"$tmp/cpack.log" 2>&1 \
  || { cat "$tmp/cpack.log" >&2; echo "FAIL: cpack failed" >&2; exit 1; }
debs=("$tmp"/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single .deb made" >&2; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ramelo ] || fail "package name is '$(field Package)'"
[ "$(field Section)" = graphics ] || fail "section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
description=$(field Description)
[ "$(wc -l <<<"$description")" -gt 3 ] || fail "no long description: '$description'"
depends=$(field Depends)
echo "Depends: $depends"
# Named by hand (loaded at run time), and found by dpkg-shlibdeps from the binaries.
for dep in fonts-noto-cjk qt6-qpa-plugins qt6-image-formats-plugins \
           libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6 libgif7 libc6; do
  grep -Eq "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep"
done

echo "files:"
dpkg-deb -c "$deb" | awk '{print $NF}' | grep -v '/$' | tee "$tmp/files"
for f in usr/bin/ramelo usr/bin/ramelo-render usr/share/applications/$id.desktop \
         usr/share/metainfo/$id.metainfo.xml usr/share/icons/hicolor/scalable/apps/$id.svg \
         usr/share/icons/hicolor/256x256/apps/$id.png usr/share/icons/hicolor/16x16/apps/$id.png \
         usr/share/man/man1/ramelo.1.gz usr/share/man/man1/ramelo-render.1.gz; do
  grep -qx "\./$f" "$tmp/files" || fail "the package lacks /$f"
done
# Stripped binaries, owned by root.
dpkg-deb -c "$deb" | awk '{print $2}' | grep -vqx root/root && fail "files not owned by root"
dpkg-deb -x "$deb" "$tmp/x"
file "$tmp/x/usr/bin/ramelo" | grep -q 'not stripped' && fail "usr/bin/ramelo is not stripped"

[ "$failed" = 0 ] && echo "package checks passed"
exit "$failed"
