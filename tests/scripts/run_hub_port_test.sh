#!/usr/bin/env bash
# scripts/run --device restaurant beside a running demo whose state file names
# a kitchen hub port another program holds: the device's pos says the port is
# taken, and scripts/run starts it again on another port, which the state
# file then names for the devices started after it. pos, its session bus and
# keyring are stand-ins (stand_in_pos.py), so nothing needs a desktop.
#
#   run_hub_port_test.sh SOURCE_DIR
set -euo pipefail

src="$1"
work="$(mktemp -d)"
holder=""
cleanup() {
  [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- scripts/run said:" >&2
  cat "$work/run.out" >&2 || true
  exit 1
}

# A copy of the script in a tree whose build/runner/pos is the stand-in.
mkdir -p "$work/root/scripts" "$work/root/build/runner" "$work/bin" "$work/tmp" "$work/demo/devices"
cp "$src/scripts/run" "$work/root/scripts/run"
cp "$src/tests/scripts/stand_in_pos.py" "$work/root/build/runner/pos"
chmod +x "$work/root/build/runner/pos"
# The session bus runs the command it is given; the keyring is not needed.
printf '#!/bin/sh\n[ "$1" = -- ] && shift\nexec "$@"\n' > "$work/bin/dbus-run-session"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/gnome-keyring-daemon"
chmod +x "$work/bin/dbus-run-session" "$work/bin/gnome-keyring-daemon"

# Another program holds the port the demo named for the kitchen hub.
python3 -c '
import socket, sys, time
s = socket.socket()
s.bind(("0.0.0.0", 0))
s.listen()
print(s.getsockname()[1], flush=True)
time.sleep(120)
' > "$work/held" &
holder=$!
for _ in $(seq 1 100); do [ -s "$work/held" ] && break; sleep 0.05; done
held="$(cat "$work/held")"
[ -n "$held" ] || fail "no port held"

# The demo's state: this shell stands in for the running demo.
state="$work/tmp/tavlo-demo-$(id -u).env"
{
  printf 'T1_DEMO_PID=%q\n' "$$"
  printf 'T1_DEMO_DIR=%q\n' "$work/demo"
  printf 'T1_DEMO_API_URL=%q\n' "http://127.0.0.1:9"
  printf 'T1_DEMO_LAN_PORT=%q\n' "$held"
  printf 'T1_DEMO_DISPLAY_PORT=%q\n' "8765"
  printf 'T1_DEMO_OTP=%q\n' "123456"
  printf 'T1_DEMO_DISPLAY=%q\n' ":99"
} > "$state"

rc=0
env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work" TMPDIR="$work/tmp" T1_STAND_IN_STARTS="$work/starts" \
  timeout 60 bash "$work/root/scripts/run" --device restaurant > "$work/run.out" 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "scripts/run --device restaurant exited $rc"

mapfile -t starts < "$work/starts"
[ "${#starts[@]}" -eq 2 ] || fail "pos started ${#starts[@]} times (ports ${starts[*]}), not twice"
[ "${starts[0]}" = "$held" ] || fail "the first start had port ${starts[0]}, not the demo's $held"
[ "${starts[1]}" != "$held" ] || fail "the second start had the taken port $held again"
grep -q "kitchen hub listening on ${starts[1]}" "$work/run.out" || fail "the second start's hub did not listen"
grep -q "port $held of the kitchen hub is taken by another program; starting pos again with T1_LAN_PORT=${starts[1]}" \
  "$work/run.out" || fail "scripts/run did not say it started pos again on another port"
grep -qx "T1_DEMO_LAN_PORT=${starts[1]}" "$state" || fail "the state file does not name the new port: $(cat "$state")"
echo "PASS: port $held taken, pos started again on ${starts[1]}"
