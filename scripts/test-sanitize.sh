#!/usr/bin/env bash
# The whole test suite again, built with clang's AddressSanitizer and UndefinedBehaviorSanitizer in its
# own folder (build-sanitize), and every fuzz target run over its seed corpus. Run by CI after ./test.sh;
# exits non-zero on any failure or finding.
#
# Each test program runs its cases in one process per shard, in a shuffled order, so that a case which
# leans on what an earlier one left behind fails here; the shards of all programs run side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

# About this many cases share a process: large enough that order faults meet, small enough that the
# slowest program's shards end with the rest.
readonly kCasesPerShard=40
# A shard that runs longer than this has hung.
readonly kShardTimeoutS=1800

orvalis_install_packages
start=$SECONDS
CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVALIS_SANITIZE=ON -DORVALIS_FUZZ=ON -DORVALIS_BUILD_BENCH=OFF
cmake --build build-sanitize --parallel "$(nproc)"
built=$SECONDS
echo "Sanitizer build: $((built - start)) s"

# Every process writes its findings to a file of its own: a child program (devsim, the updater, the
# bootloader peer) whose exit status a test does not look at cannot hide one.
reports="$PWD/build-sanitize/sanitizer-reports"
logs="$PWD/build-sanitize/test-logs"
rm -rf "$reports" "$logs"
mkdir -p "$reports" "$logs"
export ASAN_OPTIONS="detect_leaks=1:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
status=0

# Each fuzz target over its corpus once: a target that crashes on a seed fails here.
scratch=$(mktemp -d)
for fuzzer in "$PWD"/build-sanitize/bin/orvalis_*_fuzz; do
    name=$(basename "$fuzzer")
    corpus="$PWD/fuzz/corpus/$name"
    if [ ! -d "$corpus" ] || ! compgen -G "$corpus/*" > /dev/null; then
        echo "Fuzz target $name: no seed corpus in fuzz/corpus/$name"
        status=1
        continue
    fi
    # -runs=0: the seeds only, no new inputs; anything it writes lands in the scratch folder.
    if (cd "$scratch" && "$fuzzer" -runs=0 "$corpus") > "$logs/$name.log" 2>&1; then
        echo "Fuzz target $name: $(find "$corpus" -type f | wc -l) seeds passed"
    else
        echo "Fuzz target $name FAILED on its corpus:"
        cat "$logs/$name.log"
        status=1
    fi
done
rm -rf "$scratch"
fuzzed=$SECONDS
echo "Fuzz corpora: $((fuzzed - built)) s"

# One line per shard: program, shard count, shard index; the programs with the most cases first.
counts="$logs/cases"
jobs="$logs/shards"
: > "$counts"
: > "$jobs"
for program in "$PWD"/build-sanitize/tests/orvalis_*_tests; do
    if ! listed=$(cd build-sanitize/tests && "$program" --gtest_list_tests 2> "$logs/list.err"); then
        echo "$(basename "$program") cannot list its cases:"
        cat "$logs/list.err"
        status=1
        continue
    fi
    echo "$(grep -c '^  ' <<< "$listed" || true) $program" >> "$counts"
done
while read -r cases program; do
    shards=$(((cases + kCasesPerShard - 1) / kCasesPerShard))
    for ((index = 0; index < shards || index == 0; ++index)); do
        echo "$program $((shards > 0 ? shards : 1)) $index" >> "$jobs"
    done
done < <(sort -rn "$counts")
echo "Sanitizer tests: $(wc -l < "$counts") programs in $(wc -l < "$jobs") shards"

# A failed shard is told after all have run, each log whole, with the line that runs it again alone.
# Each shard's processes (the test program and the programs it starts) write their findings to a
# folder of the shard's own.
failed="$logs/failed"
: > "$failed"
run_shard_once()
{
    local program=$1 total=$2 index=$3 log=$4 folder=$5
    shift 5
    (cd "$(dirname "$program")" && GTEST_TOTAL_SHARDS=$total GTEST_SHARD_INDEX=$index \
        ASAN_OPTIONS="detect_leaks=1:log_path=$folder/asan" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$folder/ubsan" \
        timeout --kill-after=30 "$kShardTimeoutS" "$program" --gtest_shuffle "$@") > "$log" 2>&1
}
# LeakSanitizer's own tracer can die while it stops the threads for the check at exit ("Tracer caught
# signal", "LeakSanitizer has encountered a fatal error"): no finding about the program. True when that
# is the shard's only report and every case passed.
only_leak_check_died()
{
    local log=$1 folder=$2 report
    grep -q '^\[  PASSED  \]' "$log" && ! grep -q '^\[  FAILED  \]' "$log" || return 1
    for report in "$folder"/*; do
        [ -f "$report" ] || return 1
        grep -q 'LeakSanitizer has encountered a fatal error' "$report" || return 1
        ! grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer: detected)|runtime error' "$report" || return 1
    done
}
run_shard()
{
    local program=$1 total=$2 index=$3
    local name log folder seed
    name="$(basename "$program").$index"
    log="$logs/$name.log"
    folder="$reports/$name"
    mkdir -p "$folder"
    if run_shard_once "$program" "$total" "$index" "$log" "$folder"; then
        return 0
    fi
    # Once more in the same order, the tracer's report kept beside the logs; a second failure is told.
    if compgen -G "$folder/*" > /dev/null && only_leak_check_died "$log" "$folder"; then
        seed=$(sed -n 's/^Note: Randomizing tests. orders with a seed of \([0-9]*\).*/\1/p' "$log" | head -n 1)
        mkdir -p "$logs/$name.tracer"
        mv "$folder"/* "$logs/$name.tracer/"
        mv "$log" "$logs/$name.tracer/first.log"
        echo "$(basename "$program") shard $index: the leak check's tracer died at exit after every case passed; running it again"
        if run_shard_once "$program" "$total" "$index" "$log" "$folder" --gtest_random_seed="$seed"; then
            return 0
        fi
    fi
    echo "$program $total $index $log" >> "$failed"
}
export -f run_shard run_shard_once only_leak_check_died
export logs failed reports kShardTimeoutS
xargs -P "$(nproc)" -L 1 bash -c 'run_shard "$@"' _ < "$jobs"
while read -r program total index log; do
    seed=$(sed -n 's/^Note: Randomizing tests. orders with a seed of \([0-9]*\).*/\1/p' "$log" | head -n 1)
    echo "=== FAILED: $(basename "$program") shard $index of $total; again with:"
    echo "    GTEST_TOTAL_SHARDS=$total GTEST_SHARD_INDEX=$index $program --gtest_shuffle --gtest_random_seed=$seed"
    cat "$log"
    status=1
done < "$failed"
echo "Sanitizer tests: $((SECONDS - fuzzed)) s"

if [ -n "$(find "$reports" -type f -print -quit)" ]; then
    echo "Sanitizer findings:"
    find "$reports" -type f -exec cat {} +
    status=1
fi
exit "$status"
