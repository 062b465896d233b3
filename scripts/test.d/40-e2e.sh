#!/usr/bin/env bash
# Runs the program pos end to end as a user would, driven over the
# accessibility bus (tests/e2e/pos_e2e.py): on a virtual display, against the
# fake back office and the fake receipt printer on loopback ports, with a
# throwaway keyring on a private D-Bus session and fresh data folders. It
# switches the language on the settings screen, pairs a new till, has the
# owner onboard it with the e-invoicing authority and turn the customer
# display hub on (a second pos joins it as the display), signs a cashier in,
# opens the shift and rings a sale whose printed and displayed QR is checked
# against the signed invoice, then goes through the rest of a retail day (a
# refund of one of its lines, cash out of the drawer, a gift card, a product
# made for an unknown barcode, a receipt sent by SMS, a punch out and in, the
# close with its Z report), each step signed in as the staff member it needs,
# once in Arabic and once in English, and checks that a second start brings
# the first window to the front and exits 0, and that a start after the
# first was killed is not blocked and finds the till paired, and that a start
# on a display that does not answer ends with exit 1. A second run goes
# through today's appointments (check-in on a package, assigning, paying a
# booking, paying one while the back office is away and seeing it refused
# after a restart and completed once it synced) on a till of its own. Everything it
# starts is stopped when it ends. Screenshots of each step and, on failure,
# the logs and the accessibility tree stay in build/e2e/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${T1_BUILD_DIR:-$root/build}"
# Xvfb, the accessibility bus, pyatspi and the screenshot tools (quiet and
# quick when they are there, as after scripts/test's own setup).
bash "$root/scripts/setup"

skip() {
  # Under CI the stage must run; elsewhere it says why it did not.
  if [ "${CI:-}" = true ]; then echo "e2e: $1" >&2; exit 1; fi
  echo "e2e: skipped: $1"; exit 0
}
for b in runner/pos tests/support/fake_back_office/fake-back-office tests/support/fake_printer/fake-printer; do
  [ -x "$build/$b" ] || skip "$build/$b is not built (run scripts/test first)"
done
for tool in Xvfb dbus-run-session gnome-keyring-daemon xwd xwininfo xlogo convert zbarimg xsltproc xmllint openssl; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup installs it)"
done
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is missing (scripts/setup installs it)"
# Debian's python3-pyatspi is for the system's Python, whatever python3 is first on PATH.
/usr/bin/python3 -c 'import importlib.util, sys; sys.exit(importlib.util.find_spec("pyatspi") is None)' \
  || skip "python3-pyatspi is missing (scripts/setup installs it)"

status=0
# The driver bounds each step and each pass itself; this is the last resort.
timeout --kill-after=10 420 /usr/bin/python3 "$root/tests/e2e/pos_e2e.py" --build "$build" --out "$build/e2e" --sale \
  || status=$?
# Today's appointments of a salon, on a till of their own.
# Each pass waits about a minute for the till to find its back office gone.
timeout --kill-after=10 420 /usr/bin/python3 "$root/tests/e2e/pos_e2e.py" --build "$build" --out "$build/e2e-bookings" \
  --bookings --timeout 360 || status=$?
# A restaurant's service (a table's order, its bill, a split paid by cash
# and card, a takeaway held offline, a delivery-app order, a waiter's
# handheld beside the till), on a till of its own.
timeout --kill-after=10 420 /usr/bin/python3 "$root/tests/e2e/pos_e2e.py" --build "$build" --out "$build/e2e-restaurant" \
  --restaurant --timeout 360 || status=$?
# A restaurant branch: cashier (the kitchen hub), kitchen display, ready
# board and kiosk on one screen, each on buses of its own; the hub is killed
# and started again on the way, the kitchen display switches station, and
# orders are fired while the back office answers nothing. Its logs and
# screenshots: build/e2e-branch/.
timeout --kill-after=10 300 /usr/bin/python3 "$root/tests/e2e/pos_e2e.py" --build "$build" --out "$build/e2e-branch" \
  --branch --timeout 240 || status=$?
if [ "$status" -ne 0 ]; then
  echo "e2e: failed (exit $status); screenshots, logs and accessibility trees are in $build/e2e/, $build/e2e-bookings/, $build/e2e-restaurant/ and $build/e2e-branch/" >&2
  for f in "$build"/e2e/*/pos.log "$build"/e2e-bookings/*/pos.log "$build"/e2e-restaurant/*/pos.log "$build"/e2e-branch/*/*.log; do
    [ -e "$f" ] || continue
    echo "--- $f (last lines)" >&2
    tail -n 30 "$f" >&2
  done
fi
exit "$status"
