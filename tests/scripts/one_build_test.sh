#!/usr/bin/env bash
# scripts/run and then scripts/test configure build/ alike, so the second
# builds only what the first did not, and both hold the build to
# CMAKE_BUILD_PARALLEL_LEVEL jobs. The scripts run in a copy of the tree's
# scripts with stand-ins for the package setup, cmake and ctest that write
# down how they were called; the stand-in build stops scripts/run there.
#
#   one_build_test.sh SOURCE_DIR
set -euo pipefail

src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir -p "$work/tree/scripts" "$work/bin" "$work/home"
cp "$src/scripts/run" "$src/scripts/test" "$src/scripts/build_env.sh" "$work/tree/scripts/"
printf '#!/usr/bin/env bash\nexit 0\n' > "$work/tree/scripts/setup"
cat > "$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
printf '%s\n' "$*" >> "$T1_STUB_LOG"
# scripts/run goes on to start the demo after its build: it stops here.
if [ "$1" = --build ] && [ -n "${T1_STUB_STOP:-}" ]; then
  kill -TERM "$PPID"
fi
exit 0
STUB
printf '#!/usr/bin/env bash\nprintf "ctest %%s\\n" "$*" >> "$T1_STUB_LOG"\nexit 0\n' > "$work/bin/ctest"
chmod +x "$work/bin/cmake" "$work/bin/ctest" "$work/tree/scripts/"*

run_both() {
  local jobs="$1"
  : > "$work/run.log"
  : > "$work/test.log"
  (cd "$work/tree" && env HOME="$work/home" PATH="$work/bin:$PATH" CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
     T1_STUB_LOG="$work/run.log" T1_STUB_STOP=1 T1_RUN_XVFB=1 bash scripts/run > "$work/run.out" 2>&1) || true
  (cd "$work/tree" && env HOME="$work/home" PATH="$work/bin:$PATH" CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
     T1_STUB_LOG="$work/test.log" T1_QUICK=1 bash scripts/test > "$work/test.out" 2>&1) \
     || fail "scripts/test with stand-ins failed: $(cat "$work/test.out")"
}

run_both 3
run_configure="$(grep -e '-B build ' "$work/run.log" || true)"
test_configure="$(grep -e '-B build ' "$work/test.log" || true)"
[ -n "$run_configure" ] || fail "scripts/run did not configure build/: $(cat "$work/run.out")"
[ -n "$test_configure" ] || fail "scripts/test did not configure build/"
[ "$run_configure" = "$test_configure" ] \
  || fail "the two commands configure build/ apart:
  scripts/run:  $run_configure
  scripts/test: $test_configure"
grep -q -e '^--build build -j 3 ' "$work/run.log" || fail "scripts/run does not build with 3 jobs: $(cat "$work/run.log")"
grep -q -e '^--build build -j 3$' "$work/test.log" || fail "scripts/test does not build with 3 jobs: $(cat "$work/test.log")"
grep -q -e '^ctest .*-j 3 ' "$work/test.log" || fail "scripts/test does not test with 3 jobs: $(cat "$work/test.log")"

# A job count that is no number is refused before anything is installed
# or built.
printf '#!/usr/bin/env bash\necho setup >> "$T1_STUB_LOG"\nexit 0\n' > "$work/tree/scripts/setup"
for script in run test; do
  for bad in 0 abc; do
    : > "$work/bad.log"
    if (cd "$work/tree" && env HOME="$work/home" PATH="$work/bin:$PATH" CMAKE_BUILD_PARALLEL_LEVEL="$bad" \
          T1_STUB_LOG="$work/bad.log" T1_STUB_STOP=1 T1_RUN_XVFB=1 T1_QUICK=1 bash "scripts/$script" > "$work/bad.out" 2>&1); then
      fail "scripts/$script took CMAKE_BUILD_PARALLEL_LEVEL=$bad"
    fi
    grep -q "CMAKE_BUILD_PARALLEL_LEVEL must be a number" "$work/bad.out" \
      || fail "scripts/$script: no clear refusal of '$bad': $(cat "$work/bad.out")"
    [ ! -s "$work/bad.log" ] || fail "scripts/$script went on with CMAKE_BUILD_PARALLEL_LEVEL=$bad: $(cat "$work/bad.log")"
  done
done

[ "$failures" = 0 ] || exit 1
echo "both commands configure build/ alike and keep to the jobs asked for"
