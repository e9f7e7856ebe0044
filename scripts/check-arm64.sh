#!/usr/bin/env bash
# Compiles every source of fileio/, raster/, export/, settings/ and render/ for arm64 with the
# cross compiler (aarch64-linux-gnu-g++), at the scalar level: no intrinsic may be reached there
# unguarded. A compile check only, to object code, against this machine's Qt headers (Qt's
# headers are the same for every processor but for a few macros that follow the compiler);
# nothing is linked, as Qt's arm64 libraries are not installed. The tree's sources are left
# out: the drawing's numbers need the x87's 64-bit long double, which arm64 does not have.
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=${CXX_ARM64:-aarch64-linux-gnu-g++}
if ! command -v "$cxx" >/dev/null; then
  echo "check-arm64: $cxx is missing (scripts/setup.sh installs g++-aarch64-linux-gnu)" >&2
  exit 1
fi
qt=$(pkg-config --variable=includedir Qt6Core)
flags=(-std=c++20 -fPIC -O1 -Wall -Wextra -Wpedantic -Wno-psabi -Werror
       -DRAMELO_INSTALL_BINDIR='"/usr/bin"' -DRAMELO_PACKAGED_BUILD=0 -DRAMELO_VERSION='"0"'
       -I. -I"$qt" -I"$qt/QtCore" -I"$qt/QtGui" $(pkg-config --cflags-only-I uchardet))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mapfile -t sources < <(ls fileio/*.cpp raster/*.cpp export/*.cpp settings/*.cpp render/*.cpp)
echo "check-arm64: compiling ${#sources[@]} sources for arm64"
printf '%s\n' "${sources[@]}" |
  xargs -P "${JOBS:-6}" -I{} sh -c '"$0" "$@" -c {} -o "'"$out"'/$(echo {} | tr / _).o"' "$cxx" "${flags[@]}"
echo "check-arm64: all compiled"
