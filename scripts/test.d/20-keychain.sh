#!/usr/bin/env bash
# Runs the keychain secret-store test against a real Secret Service:
# gnome-keyring on a private D-Bus session, unlocked with a throwaway
# password, in throwaway HOME and XDG_RUNTIME_DIR folders that are removed
# afterwards. Nothing of the user's own keyring is touched.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${T1_BUILD_DIR:-$root/build}"
bin="$build/tests/app/keychain/test_app_keychain"
if [ ! -x "$bin" ]; then
  echo "keychain: $bin is not built (run scripts/test first)" >&2
  exit 1
fi
for tool in dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null || { echo "keychain: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"

# The inner shell runs on the private bus; the keyring daemon it starts dies
# with that bus when dbus-run-session ends.
env -i \
  PATH="$PATH" \
  HOME="$scratch/home" \
  XDG_RUNTIME_DIR="$scratch/runtime" \
  XDG_DATA_HOME="$scratch/home/.local/share" \
  XDG_CONFIG_HOME="$scratch/home/.config" \
  QT_QPA_PLATFORM=offscreen \
  T1_KEYCHAIN_TEST=1 \
  dbus-run-session -- bash -c '
    set -euo pipefail
    eval "$(printf "%s" "throwaway-$$" | gnome-keyring-daemon --unlock --components=secrets)"
    export GNOME_KEYRING_CONTROL
    "$1" --gtest_filter="SecureSecretStoreTest.*"
  ' keychain "$bin"
