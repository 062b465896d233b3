#!/usr/bin/env bash
# Runs the system-printer tests against a private CUPS server: its own
# configuration, spool and state folders in a scratch folder, listening on a
# free port of 127.0.0.1 only, with one raw queue whose device is a loopback
# listener that the tests open (socket://127.0.0.1:<port>). Nothing of the
# machine's own CUPS setup is read or changed; the server stops afterwards.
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

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

scratch="$(mktemp -d)"
chmod 755 "$scratch"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

port="$(free_port)"
listen_port="$(free_port)"
mkdir -p "$scratch/etc/ppd" "$scratch/spool/tmp" "$scratch/cache" "$scratch/state/certs" "$scratch/log"
chmod 755 "$scratch/etc" "$scratch/cache" "$scratch/log"
chmod 710 "$scratch/spool" "$scratch/state"
chmod 1770 "$scratch/spool/tmp"
chgrp lp "$scratch/spool" "$scratch/spool/tmp" "$scratch/state" "$scratch/cache" 2>/dev/null || true

cat > "$scratch/etc/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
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
export CUPS_SERVER="127.0.0.1:$port"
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
status=0
"$bin" --gtest_filter='Cups*' || status=$?
"$ui_bin" --gtest_filter='Cups*' || status=$?
if [ "$status" -ne 0 ]; then
  echo "cups: tests failed; server log:" >&2
  cat "$scratch/log/error_log" >&2 || true
fi
exit "$status"
