#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, libFuzzer, ASan and UBSan into
# build-fuzz/ (installing the Debian packages that are missing) and runs each for
# SECONDS on a scratch copy of its seed corpus. Exits non-zero when a target crashed,
# leaked, hung, ran out of memory, tripped a sanitizer or broke one of its invariants;
# the input that did it is kept and its path printed.
# Usage: scripts/fuzz.sh SECONDS [TARGET...]     (targets without the "fuzz_" prefix)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
[[ $seconds =~ ^[0-9]+$ ]] || { echo "fuzz.sh: SECONDS must be a number" >&2; exit 2; }
build=$root/build-fuzz

packages=(cmake ninja-build clang libclang-rt-14-dev qt6-base-dev)
"$root/scripts/install-packages.sh" "${packages[@]}"

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTOBRIN_FUZZ=ON -DTOBRIN_TESTS=OFF
fi
cmake --build "$build" --target tobrin_fuzzers

targets=("$@")
if ((${#targets[@]} == 0)); then
    for source in "$root"/tests/fuzz/*.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi

# Inputs and logs of this run; the seed corpus in git is only read.
scratch=$build/runs/$(date -u +%Y%m%d-%H%M%S)
mkdir -p "$scratch"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
for t in "${targets[@]}"; do
    binary=$build/tests/fuzz/fuzz_$t
    [ -x "$binary" ] || { echo "fuzz.sh: no target $t" >&2; failed+=("$t"); continue; }
    corpus=$scratch/$t/corpus
    artifacts=$scratch/$t/artifacts/
    mkdir -p "$corpus" "$artifacts" "$scratch/$t/tmp"
    if [ -d "$root/tests/fuzz/corpus/$t" ]; then
        cp -r "$root/tests/fuzz/corpus/$t/." "$corpus/"
    fi
    echo "== $t: ${seconds}s"
    # A single input may take 10 s (the timeout) and 2 GB (the memory limit); inputs
    # are kept below 16 KB, larger than any of the files these readers meet.
    if TMPDIR=$scratch/$t/tmp "$binary" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=16384 -print_final_stats=1 -artifact_prefix="$artifacts" \
        >"$scratch/$t/log" 2>&1; then
        grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' \
            "$scratch/$t/log" | tr '\n' ' ' || true
        echo "corpus: $(find "$corpus" -type f | wc -l) inputs"
    else
        echo "!! $t failed; the last lines of $scratch/$t/log:"
        grep -E 'ERROR|broken invariant|runtime error|SUMMARY' "$scratch/$t/log" | head -n 5 || true
        for a in "$artifacts"*; do
            [ -e "$a" ] && echo "   reproducer: $a   (run: $binary $a)"
        done
        failed+=("$t")
    fi
done

if ((${#failed[@]})); then
    echo "fuzz.sh: failures in: ${failed[*]} (logs in $scratch)" >&2
fi
echo "fuzz.sh: logs in $scratch"
echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
((${#failed[@]} == 0))
