#!/usr/bin/env bash
# Runs every test program of the normal build once more, each as one
# process with all its tests in it. CTest starts a process per test, which
# hides what only shows when tests follow one another: state left behind,
# or work on a thread that outlives the object it was started for.
#
#   T1_BUILD_DIR=build   the build folder (default: build)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${T1_BUILD_DIR:-$root/build}"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
export T1_SOURCE_DIR="${T1_SOURCE_DIR:-$root}"

mapfile -t programs < <(find "$build/tests" -type f -name 'test_*' -perm -u+x ! -name '*.sh' | sort)
if [ "${#programs[@]}" -eq 0 ]; then
  echo "whole: no test programs under $build/tests (run scripts/test first)" >&2
  exit 1
fi

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
export logs
echo "whole: ${#programs[@]} test programs, $jobs at a time"
# Each program gets at most 15 minutes; its exit status goes into its own
# file so that one failure does not hide the others.
printf '%s\0' "${programs[@]}" | xargs -0 -P "$jobs" -I{} bash -c '
  name="$(basename "$1")"
  if timeout 900 "$1" --gtest_brief=1 > "$logs/$name.log" 2>&1; then
    echo ok > "$logs/$name.rc"
  else
    echo "failed ($?)" > "$logs/$name.rc"
  fi
' whole {}

failed=0
for program in "${programs[@]}"; do
  name="$(basename "$program")"
  status="$(cat "$logs/$name.rc" 2>/dev/null || echo "not run")"
  if [ "$status" != ok ]; then
    failed=1
    echo "whole: $name $status; the end of its output:" >&2
    tail -n 60 "$logs/$name.log" >&2 || true
  fi
done
[ "$failed" = 0 ] && echo "whole: every test program passed run whole"
exit "$failed"
