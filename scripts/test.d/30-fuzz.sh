#!/usr/bin/env bash
# Fuzzes the readers of outside and stored data with libFuzzer, side by side
# (one target per core), for a bounded time: the e-invoicing parsers (DER,
# PEM, invoice XML and hash), Dec against GMP rationals, the scale label
# reader, catalog rows and promotions, product rows read from their raw
# text, stored records and held carts, shift
# reports, refund look-ups, the kitchen hub's frame reader, the kitchen hub
# taking a device's frames one after another, the back-office
# client's reply readers and the scrubber (no card number or e-mail
# survives). Built with clang in its own build folder (build-fuzz,
# instrumented whole) so the normal GCC builds are untouched.
# JSON targets get a dictionary of JSON tokens and key names, and seeds
# nested past the readers' depth limit. A crash leaves its input in
# build-fuzz/artifacts/ and fails the stage; keep such an input under
# tests/packages/einvoice/fuzz/regressions/<target>/ or
# tests/fuzz/regressions/<target>/ once fixed.
#
#   T1_FUZZ_SECONDS=60   run time per target (default: what fits 90 seconds
#                        of running on this machine's cores, at most 60)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
build=build-fuzz
einvoice_targets=(der pem xml)
app_targets=(dec weight_label catalog product_text stored_records shift_report refund_lookup restaurant_records lan_frames kitchen_hub api_replies scrub)
json_targets=" catalog product_text stored_records shift_report refund_lookup restaurant_records lan_frames kitchen_hub api_replies "
all=("${einvoice_targets[@]}" "${app_targets[@]}")

# Every target runs for the same time, as many at once as there are cores,
# within a budget of 90 seconds of running (the build comes on top; the
# whole stage stays within about five minutes).
slots="$jobs"
batches=$(( (${#all[@]} + slots - 1) / slots ))
default_seconds=$(( 90 / batches ))
[ "$default_seconds" -gt 60 ] && default_seconds=60
seconds="${T1_FUZZ_SECONDS:-$default_seconds}"

echo "== configure $build (clang, libFuzzer)"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DT1_FUZZ=ON -DT1_BUILD_BENCH=OFF >/dev/null
echo "== build fuzz targets"
cmake --build "$build" -j "$jobs" --target "${einvoice_targets[@]/#/fuzz_einvoice_}" "${app_targets[@]/#/fuzz_}"

vectors="$root/../shared/vectors/einvoice"
mkdir -p "$build/artifacts"

binary() {
  case " ${einvoice_targets[*]} " in
    *" $1 "*) echo "$build/tests/packages/einvoice/fuzz/fuzz_einvoice_$1" ;;
    *) echo "$build/tests/fuzz/fuzz_$1" ;;
  esac
}

regressions() {
  case " ${einvoice_targets[*]} " in
    *" $1 "*) echo "tests/packages/einvoice/fuzz/regressions/$1" ;;
    *) echo "tests/fuzz/regressions/$1" ;;
  esac
}

# JSON nested `depth` levels deep, as arrays or as objects.
nested() {
  local depth="$1" open="$2" close="$3"
  printf "%${depth}s" "" | sed "s/ /$open/g"
  printf '1'
  printf "%${depth}s" "" | sed "s/ /$close/g"
}

# Seeds: the kept regression inputs, hand-made inputs from tests/fuzz/seeds,
# nesting at and past the depth limit for the JSON readers, and the shared
# sample documents and keys when they are beside the project (copied into the
# build folder only).
seed() {
  local target="$1" corpus="$2"
  mkdir -p "$corpus"
  cp -f "$(regressions "$target")"/* "$corpus"/ 2>/dev/null || true
  cp -f "tests/fuzz/seeds/$target"/* "$corpus"/ 2>/dev/null || true
  case "$json_targets" in
    *" $target "*)
      local prefix=""
      [ "$target" = api_replies ] && prefix='\x00'
      for depth in 256 257 300 5000; do
        { printf "$prefix"; printf '{"lines":'; nested "$depth" '[' ']'; printf '}'; } >"$corpus/seed-deep-array-$depth"
        { printf "$prefix"; printf '{"a":%.0s' $(seq "$depth"); printf '1'; printf '}%.0s' $(seq "$depth"); } >"$corpus/seed-deep-object-$depth"
      done ;;
  esac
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

run() {
  local target="$1" corpus="$build/corpus/$1" dict=() max_len=65536
  # Inputs of a few kilobytes reach every branch (nesting past the limit
  # included); bigger ones only slow the runs down.
  case "$json_targets" in *" $target "*) dict=(-dict=tests/fuzz/json.dict); max_len=16384 ;; esac
  [ "$target" = scrub ] && dict=(-dict=tests/fuzz/scrub.dict) && max_len=4096
  [ "$target" = dec ] && max_len=512
  [ "$target" = api_replies ] && max_len=4096
  local code=0
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    QT_QPA_PLATFORM=offscreen \
    "$(binary "$target")" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    "${dict[@]}" -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$corpus" \
    >"$build/fuzz-$target.log" 2>&1 || code=$?
  echo "$code" >"$build/fuzz-$target.status"
}

for target in "${all[@]}"; do
  seed "$target" "$build/corpus/$target"
  rm -f "$build/fuzz-$target.status"
done

echo "== fuzz ${#all[@]} targets for ${seconds}s each, $slots at a time"
running=0
for target in "${all[@]}"; do
  if [ "$running" -ge "$slots" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run "$target" &
  running=$((running + 1))
done
wait || true

status=0
for target in "${all[@]}"; do
  code="$(cat "$build/fuzz-$target.status" 2>/dev/null || echo 1)"
  if [ "$code" != 0 ]; then
    echo "fuzzer $target failed; see $build/fuzz-$target.log and $build/artifacts/"
    tail -n 40 "$build/fuzz-$target.log"
    status=1
  else
    echo "fuzzer $target: $(grep -E "stat::number_of_executed_units" "$build/fuzz-$target.log" | tail -n 1 || true)"
  fi
done
exit "$status"
