#!/usr/bin/env bash
# Runs the system-printer tests against a private CUPS server: its own
# configuration, spool and state folders in a scratch folder, listening on a
# socket file there only (no port), with one raw queue whose device is a
# loopback listener that the tests open (socket://127.0.0.1:<port>). Nothing
# of the machine's own CUPS setup is read or changed; the server stops
# afterwards.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${T1_BUILD_DIR:-$root/build}"
bin="$build/tests/app/hardware/test_app_hardware"
ui_bin="$build/tests/app/ui/test_app_ui"

skip() {
  # Under CI the stage must run; elsewhere it says why it did not.
  if [ "${CI:-}" = true ]; then echo "cups: $1" >&2; exit 1; fi
  echo "cups: skipped: $1"; exit 0
}
for b in "$bin" "$ui_bin"; do
  [ -x "$b" ] || skip "$b is not built (run scripts/test first)"
done
for tool in cupsd lpadmin lpstat; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup installs cups)"
done
[ "$(id -u)" -eq 0 ] || skip "the private cupsd needs root to drop its backends to user lp"

# The port of the queue's device, which the tests listen on once the queue
# names it: one below the kernel's range for ports it hands out itself, so a
# program that binds port 0 meanwhile cannot take it; a test program that
# finds it taken anyway runs again on another (see run_tests).
named_port() {
  python3 - <<'PY'
import random, socket
try:
    low = int(open('/proc/sys/net/ipv4/ip_local_port_range').read().split()[0])
except (OSError, ValueError, IndexError):
    low = 32768
rng = random.SystemRandom()
for _ in range(200):
    port = rng.randrange(1024, max(low, 2048))
    with socket.socket() as s:
        try:
            s.bind(('127.0.0.1', port))
        except OSError:
            continue
    print(port)
    break
else:
    raise SystemExit('cups: no free port for the queue')
PY
}

scratch="$(mktemp -d)"
chmod 755 "$scratch"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

listen_port="$(named_port)"
mkdir -p "$scratch/etc/ppd" "$scratch/spool/tmp" "$scratch/cache" "$scratch/state/certs" "$scratch/log"
chmod 755 "$scratch/etc" "$scratch/cache" "$scratch/log"
chmod 710 "$scratch/spool" "$scratch/state"
chmod 1770 "$scratch/spool/tmp"
chgrp lp "$scratch/spool" "$scratch/spool/tmp" "$scratch/state" "$scratch/cache" 2>/dev/null || true

cat > "$scratch/etc/cupsd.conf" <<CONF
Listen $scratch/cups.sock
LogLevel warn
# Documents over 1 MB are refused while they arrive: the tests use that to
# make a raw write fail half-way.
LimitRequestBody 1048576
Browsing Off
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
DefaultPolicy open
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy open>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$scratch/etc/cups-files.conf" <<CONF
ServerRoot $scratch/etc
RequestRoot $scratch/spool
TempDir $scratch/spool/tmp
CacheDir $scratch/cache
StateDir $scratch/state
ErrorLog $scratch/log/error_log
AccessLog $scratch/log/access_log
PageLog $scratch/log/page_log
FileDevice No
Sandboxing Relaxed
CONF

cupsd -f -c "$scratch/etc/cupsd.conf" -s "$scratch/etc/cups-files.conf" &
pid=$!
export CUPS_SERVER="$scratch/cups.sock"
for _ in $(seq 1 100); do
  lpstat -r >/dev/null 2>&1 && break
  kill -0 "$pid" 2>/dev/null || { cat "$scratch/log/error_log" >&2 || true; echo "cups: cupsd did not start" >&2; exit 1; }
  sleep 0.1
done
lpstat -r >/dev/null 2>&1 || { echo "cups: cupsd did not answer on $CUPS_SERVER" >&2; exit 1; }

queue="tavlo-raw"
lpadmin -p "$queue" -E -v "socket://127.0.0.1:$listen_port" -m raw 2>/dev/null \
  || lpadmin -p "$queue" -E -v "socket://127.0.0.1:$listen_port"

export T1_CUPS_QUEUE="$queue"
export T1_CUPS_LISTEN_PORT="$listen_port"
export T1_CUPS_LIMIT_BYTES=1048576
export QT_QPA_PLATFORM=offscreen
# Runs the Cups tests of "$1". When the queue's device could not listen
# (another program holds its port), the queue gets another port and the
# tests run again, five times at most.
run_tests() {
  local rc tries=0
  while :; do
    rc=0
    "$1" --gtest_filter='Cups*' 2>&1 | tee "$scratch/tests.out" || rc=$?
    [ "$rc" -ne 0 ] && grep -q 'device.listening()' "$scratch/tests.out" && [ "$tries" -lt 5 ] || return "$rc"
    tries=$((tries + 1))
    listen_port="$(named_port)"
    echo "cups: the queue's device could not listen; running the tests again with port $listen_port" >&2
    lpadmin -p "$queue" -v "socket://127.0.0.1:$listen_port"
    export T1_CUPS_LISTEN_PORT="$listen_port"
  done
}

status=0
run_tests "$bin" || status=$?
run_tests "$ui_bin" || status=$?
if [ "$status" -ne 0 ]; then
  echo "cups: tests failed; server log:" >&2
  cat "$scratch/log/error_log" >&2 || true
fi
exit "$status"
