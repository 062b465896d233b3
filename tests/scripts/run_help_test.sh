#!/usr/bin/env bash
# scripts/run --print-help [--device ROLE] for the till and every device of
# the README: each exits 0 with nothing on standard error, calls none of the
# programs a start would (a package manager, the build, a session bus, pos),
# says first that the program starts in Arabic and where to switch, and names
# the pairing code the demo back office hands out for that device and the PINs
# of that branch's staff, each with the member's role.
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
# The code of each device, as the back office lists it ("424242 (restaurant
# cashier, mode cashier)"), and the staff of each branch as "PIN role" lines.
listed_code() { grep -oE "[0-9]{6} \\($1" "$work/office.log" | grep -oE '^[0-9]{6}' | sort -u; }
shop_staff="$(sed -n 's/^ *staff PINs: //p' "$work/office.log" | tr ',' '\n' | sed 's/^ *//')"
restaurant_staff="$(sed -n 's/^ *restaurant staff PINs: //p' "$work/office.log" | tr ',' '\n' | sed 's/^ *//')"
[ -n "$shop_staff" ] && [ -n "$restaurant_staff" ] || { cat "$work/office.log" >&2; echo "FAIL: no staff PINs listed" >&2; exit 1; }
expected_code() {
  case "$1" in
    till) listed_code 'cashier, typed' ;;
    display) listed_code 'customer display\)' ;;
    restaurant) listed_code '[^,()]*, mode cashier\)' ;;
    waiter) listed_code '[^,()]*, mode waiter\)' ;;
    kitchen) listed_code '[^,()]*, mode kitchen\)' ;;
    board) listed_code '[^,()]*, mode ready_board\)' ;;
    kiosk) listed_code '[^,()]*, mode kiosk\)' ;;
  esac
}
staff_of() {
  case "$1" in
    till|display) printf '%s\n' "$shop_staff" ;;
    *) printf '%s\n' "$restaurant_staff" ;;
  esac
}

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
  want="$(expected_code "$role")"
  [ -n "$want" ] || fail "$role: the back office lists no pairing code for this device"
  [ "$codes" = "$want" ] || fail "$role: the help names the pairing code(s) '$(echo $codes)', the back office hands out $want for this device"
  # A PIN follows the member's role in brackets ("(cashier) 5555") or stands
  # in the till's table of staff ("name  cashier  1111"); either way it must
  # be the PIN of a member of that role in this device's branch.
  pairs="$( { grep -oE '\((owner|cashier|supervisor|waiter)\) [0-9]{4}\b' "$work/$role.out" | sed -E 's/\(([a-z]+)\) ([0-9]{4})/\2 \1/' || true
             grep -E '^ +[^ ].* +(owner|cashier|supervisor|waiter) +[0-9]{4}\b' "$work/$role.out" | sed -E 's/.* (owner|cashier|supervisor|waiter) +([0-9]{4})\b.*/\2 \1/' || true; } | sort -u)"
  [ "$role" = display ] || [ -n "$pairs" ] || fail "$role: the help names no PIN"
  while IFS= read -r pair; do
    [ -n "$pair" ] || continue
    # Not through a pipe: grep -q ends at its first match, and the writer it
    # leaves would fail the pipeline with the broken pipe.
    grep -q "^$pair\b" <<<"$(staff_of "$role")" || fail "$role: the help gives '$pair', which is no member of this branch's staff the back office lists"
  done <<<"$pairs"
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
echo "every help prints and names the code and PINs the back office gives its device"
