#!/usr/bin/env bash
# The window as a screen reader sees it over AT-SPI: a session bus of its own, the accessibility
# bus it starts, the real program with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 under the C locale,
# and atspi_dump.py, which lists every control's role, name and value and checks them against
# its table.
# usage: x11_atspi_test.sh RAMELO
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11_session.sh"
ramelo=${1:?usage: x11_atspi_test.sh RAMELO}
python=/usr/bin/python3
command -v dbus-daemon >/dev/null || fail "dbus-daemon is missing (scripts/setup.sh installs dbus)"
[ -x /usr/libexec/at-spi-bus-launcher ] || fail "at-spi2-core is missing (scripts/setup.sh installs it)"
"$python" -c 'import pyatspi' 2>/dev/null || fail "pyatspi is missing (scripts/setup.sh installs python3-pyatspi)"

x11_start 1024x768x24
dbus-daemon --session --nofork --print-address=3 3>"$tmp/bus" >"$tmp/dbus.log" 2>&1 &
started+=($!)
wait_for 20 test -s "$tmp/bus" || fail "the session bus did not start: $(cat "$tmp/dbus.log")"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$tmp/bus")
export DBUS_SESSION_BUS_ADDRESS
note "session bus $DBUS_SESSION_BUS_ADDRESS"

install_app "$ramelo"
app_start QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANG=C LC_ALL=C LANGUAGE=
"$python" "$here/atspi_dump.py" "$app_pid" || fail "the accessible tree differs from the table"
app_close

# A German desktop whose fallbacks include English sees English; a Japanese one the panel's own
# texts, with the tooltips (AT-SPI's descriptions) and reader names in Japanese.
app_start QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANG=de_DE.UTF-8 LANGUAGE=de:en
"$python" "$here/atspi_dump.py" "$app_pid" --names "Trunk width" "More levels" "Save / Load" \
  "Trunk width value" || fail "a German desktop with English among its languages saw no English"
app_close
app_start QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANG=ja_JP.UTF-8 LANGUAGE=
"$python" "$here/atspi_dump.py" "$app_pid" --names "幹の太さ" "枝を増やす" "幹の太さの値" "Ramelo について" \
  || fail "a Japanese desktop did not see Japanese"
app_close
note "passed"
