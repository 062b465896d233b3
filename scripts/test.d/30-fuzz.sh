#!/usr/bin/env bash
# Fuzzes the e-invoicing parsers (DER, PEM, invoice XML and hash) with
# libFuzzer for a bounded time each. Built with clang in its own build folder
# (build-fuzz) so the normal GCC builds are untouched. A crash leaves its
# input in build-fuzz/artifacts/ and fails the stage; keep such an input under
# tests/packages/einvoice/fuzz/regressions/<target>/ once fixed.
#
#   T1_FUZZ_SECONDS=60   run time per target (default 60)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
jobs="$(nproc)"
seconds="${T1_FUZZ_SECONDS:-60}"
build=build-fuzz
targets=(der pem xml)

echo "== configure $build (clang, libFuzzer)"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DT1_FUZZ=ON -DT1_BUILD_BENCH=OFF >/dev/null
echo "== build fuzz targets"
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_einvoice_}"

fuzz_dir="$build/tests/packages/einvoice/fuzz"
regressions="tests/packages/einvoice/fuzz/regressions"
vectors="$root/../shared/vectors/einvoice"
mkdir -p "$build/artifacts"

# Seeds: the kept regression inputs, a few hand-made valid inputs, and the
# shared sample documents and keys when they are beside the project (copied
# into the build folder only).
seed() {
  local target="$1" corpus="$2"
  mkdir -p "$corpus"
  cp -f "$regressions/$target"/* "$corpus"/ 2>/dev/null || true
  case "$target" in
    der)
      printf '\x30\x06\x02\x01\x01\x04\x01\x00' >"$corpus/seed-seq"
      if [ -d "$vectors" ]; then
        cp -f "$vectors/sdk-3.4/private_key_pkcs8.der" "$corpus/seed-pkcs8"
        openssl x509 -in "$vectors/sdk-3.4/cert.pem" -outform DER -out "$corpus/seed-cert" 2>/dev/null || true
      fi ;;
    pem)
      printf -- '-----BEGIN X-----\nMAA=\n-----END X-----\n' >"$corpus/seed-pem"
      if [ -d "$vectors" ]; then
        cp -f "$vectors/sdk-3.4/private_key_sec1.pem" "$corpus/seed-sec1"
        cp -f "$vectors/sdk-3.4/cert.pem" "$corpus/seed-cert"
        cp -f "$vectors/sdk-3.4/cert_b64.txt" "$corpus/seed-token"
      fi ;;
    xml)
      printf '<?xml version="1.0"?>\n<r xmlns="u:a" xmlns:b="u:b"><b:c a="1"><![CDATA[x]]><!--c--><?p d?></b:c></r>' >"$corpus/seed-xml"
      if [ -d "$vectors" ]; then
        i=0
        for f in "$vectors"/c14n-cases/*/input.xml "$vectors"/sdk-3.4/samples/*.xml; do
          i=$((i + 1)); cp -f "$f" "$corpus/seed-$i"
        done
      fi ;;
  esac
}

status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  seed "$target" "$corpus"
  echo "== fuzz $target for ${seconds}s"
  if ! ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
      "$fuzz_dir/fuzz_einvoice_$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$corpus" >"$build/fuzz-$target.log" 2>&1; then
    echo "fuzzer $target failed; see $build/fuzz-$target.log and $build/artifacts/"
    tail -n 40 "$build/fuzz-$target.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|Done " "$build/fuzz-$target.log" | tail -n 2 || true
  fi
done
exit "$status"
