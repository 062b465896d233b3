#!/usr/bin/env bash
# scripts/run --print-help [--device ROLE] for the till and every device of
# the README: each exits 0 with nothing on standard error, calls none of the
# programs a start would (a package manager, the build, a session bus, pos),
# says first that the program starts in Arabic and where to switch, and names
# only pairing codes and PINs that the demo back office hands out.
#
#   run_help_test.sh SOURCE_DIR FAKE_BACK_OFFICE
set -euo pipefail

src="$1"
office="$2"
work="$(mktemp -d)"
office_pid=""
cleanup() {
  [ -z "$office_pid" ] || kill "$office_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# What the demo back office hands out, from its own start-up listing.
"$office" --port 0 --seed demo > "$work/office.log" 2>&1 &
office_pid=$!
for _ in $(seq 1 600); do
  grep -q 'restaurant staff PINs' "$work/office.log" && break
  kill -0 "$office_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q 'restaurant staff PINs' "$work/office.log" || { cat "$work/office.log" >&2; echo "FAIL: the back office did not list its codes" >&2; exit 1; }
kill "$office_pid"
office_pid=""
known_codes="$(grep -oE '\b[0-9]{6}\b' "$work/office.log" | sort -u)"
known_pins="$(sed -n 's/.*staff PINs: //p' "$work/office.log" | grep -oE '\b[0-9]{4}\b' | sort -u)"

# Stand-ins for everything a start would run: a help that calls one fails.
mkdir "$work/bin" "$work/tmp" "$work/home"
for tool in sudo apt-get dpkg-query cmake ninja npm dbus-run-session gnome-keyring-daemon Xvfb mkfifo; do
  printf '#!/bin/sh\necho "%s $*" >> "%s"\nexit 1\n' "$tool" "$work/called" > "$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done

for role in till restaurant waiter kitchen board kiosk display; do
  args=(--print-help)
  [ "$role" = till ] || args+=(--device "$role")
  rc=0
  # A fresh shell: no demo running, no state of one, nothing set that a
  # newcomer's terminal would not have.
  env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" TMPDIR="$work/tmp" \
    bash "$src/scripts/run" "${args[@]}" > "$work/$role.out" 2> "$work/$role.err" || rc=$?
  if [ "$rc" -ne 0 ]; then
    fail "$role: scripts/run ${args[*]} exited $rc: $(cat "$work/$role.err")"
    continue
  fi
  [ ! -s "$work/$role.err" ] || fail "$role: wrote to standard error: $(cat "$work/$role.err")"
  if [ -s "$work/called" ]; then
    fail "$role: the help started something: $(cat "$work/called")"
    rm -f "$work/called"
  fi
  # The language comes first: before the first numbered step.
  first_step="$(grep -nE '^ *1\. ' "$work/$role.out" | head -n 1 | cut -d: -f1)"
  arabic="$(grep -n 'starts in Arabic' "$work/$role.out" | head -n 1 | cut -d: -f1)"
  if [ -z "$first_step" ] || [ -z "$arabic" ] || [ "$arabic" -gt "$first_step" ]; then
    fail "$role: the help does not say first that the program starts in Arabic"
  fi
  grep -q 'English' "$work/$role.out" || fail "$role: the help does not say how to switch to English"
  codes="$(grep -oE 'code [0-9]{6}\b' "$work/$role.out" | grep -oE '[0-9]{6}' | sort -u)"
  [ -n "$codes" ] || fail "$role: the help names no pairing code"
  for code in $codes; do
    grep -qx "$code" <<<"$known_codes" || fail "$role: the pairing code $code is not one the back office hands out"
  done
  # A PIN follows the member's role in brackets ("(cashier) 5555") or stands
  # in the till's table of staff.
  pins="$( { grep -oE '\) [0-9]{4}\b' "$work/$role.out" || true; grep -E '^ +[^ ].* +(owner|cashier|supervisor) +[0-9]{4}\b' "$work/$role.out" || true; } | grep -oE '\b[0-9]{4}\b' | sort -u)"
  [ "$role" = display ] || [ -n "$pins" ] || fail "$role: the help names no PIN"
  for pin in $pins; do
    grep -qx "$pin" <<<"$known_pins" || fail "$role: the PIN $pin is not one the back office knows"
  done
done

# A role the demo has not is refused, naming the ones it has.
rc=0
env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" TMPDIR="$work/tmp" \
  bash "$src/scripts/run" --print-help --device till2 > /dev/null 2> "$work/unknown.err" || rc=$?
[ "$rc" -eq 2 ] || fail "an unknown role exited $rc, not 2"
grep -q 'restaurant, waiter, kitchen, board, kiosk, display' "$work/unknown.err" || fail "an unknown role does not list the roles"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "every help prints and names what the back office knows"
