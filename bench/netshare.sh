#!/usr/bin/env bash
# Copies 2,000 small files (2-8 KB in 20 folders) from an sftp share mounted by gvfs,
# reached through a delay proxy, into a local folder: `tobrin transfer` (default number
# of copies, and --jobs 1) against `cp -r` of the same folder, in paired runs whose
# order alternates. Prints each run, then median and spread (min-max) of the ratios
# tobrin / cp. Needs root (it sets up the server as a throw-away user with
# tests/net/share-setup.sh) and a release build.
# Usage: bench/netshare.sh [BUILD_DIR] [ROUNDS] [DELAY_MS_EACH_WAY]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-rel}
rounds=${2:-5}
delay=${3:-1.1}
setup=$root/tests/net/share-setup.sh
if [ ! -x "$build/src/tobrin" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOBRIN_TESTS=OFF >/dev/null
fi
[ -f "$build/build.ninja" ] && cmake --build "$build" --target tobrin >/dev/null

export F=${F:-/tmp/tobrin-netbench} TUSER=${TUSER:-tobrinbench}
export SSH_PORT=${SSH_PORT:-2522} PROXY_PORT=${PROXY_PORT:-2523}
trap '"$setup" down --purge >/dev/null 2>&1' EXIT
"$setup" up >/dev/null 2>&1
"$setup" data >/dev/null
"$setup" proxy "$delay" 2>/dev/null
share=$("$setup" gvfs "$PROXY_PORT" 2>/dev/null | tail -n1)
src="$share$F/srv/small"
# The round trip as the share sees it: one stat of a file not seen before, 20 times.
rtt=$("$setup" run python3 -c '
import os, sys, time
d = sys.argv[1]; t = []
for i in range(20):
    p = "%s/d%02d/f%04d.dat" % (d, i, i * 100 + 7)
    s = time.perf_counter(); os.stat(p); t.append(time.perf_counter() - s)
t.sort(); print("%.2f" % (t[len(t) // 2] * 1000))' "$src")
echo "share: $src"
echo "delay proxy ${delay} ms each way; a stat of an unseen file takes ${rtt} ms (median of 20)"
tobrin="$build/src/tobrin"
cp "$tobrin" "$F/tobrin" 2>/dev/null; cp "$build/src/"tobrin-window.so "$F/" 2>/dev/null || true
chmod 755 "$F/tobrin"
out=$F/out
mkdir -p "$out"; chown "$TUSER:" "$out"

run() {   # run NAME COMMAND...: seconds of one run into an empty target
    "$setup" run rm -rf "$out/t"
    "$setup" run mkdir "$out/t"
    local s e
    s=$(date +%s.%N)
    "$setup" run "$@" >/dev/null 2>&1 || echo "  ($1 failed)" >&2
    e=$(date +%s.%N)
    [ "$("$setup" run find "$out/t" -type f | wc -l)" = 2000 ] || echo "  ($1: not 2000 files)" >&2
    echo "$e - $s" | bc
}
list=$out/list
"$setup" run sh -c "find '$src' -type f > '$list'"
results=()
for i in $(seq 1 "$rounds"); do
    if [ $((i % 2)) = 1 ]; then
        c=$(run cp -r "$src/." "$out/t")
        t=$(run sh -c "QT_QPA_PLATFORM=offscreen '$F/tobrin' transfer '$out/t/' < '$list'")
        t1=$(run sh -c "QT_QPA_PLATFORM=offscreen '$F/tobrin' transfer --jobs 1 '$out/t/' < '$list'")
    else
        t1=$(run sh -c "QT_QPA_PLATFORM=offscreen '$F/tobrin' transfer --jobs 1 '$out/t/' < '$list'")
        t=$(run sh -c "QT_QPA_PLATFORM=offscreen '$F/tobrin' transfer '$out/t/' < '$list'")
        c=$(run cp -r "$src/." "$out/t")
    fi
    printf 'round %d: cp %.2f s, tobrin %.2f s (%.3fx), tobrin --jobs 1 %.2f s (%.3fx)\n' \
        "$i" "$c" "$t" "$(echo "$t / $c" | bc -l)" "$t1" "$(echo "$t1 / $c" | bc -l)"
    results+=("$(echo "$t / $c" | bc -l) $(echo "$t1 / $c" | bc -l)")
done
printf '%s\n' "${results[@]}" | python3 -c '
import statistics, sys
rows = [tuple(map(float, l.split())) for l in sys.stdin if l.strip()]
for k, name in enumerate(["tobrin (default copies)", "tobrin --jobs 1"]):
    v = sorted(r[k] for r in rows)
    print("%s / cp: median %.3fx, spread %.3f-%.3f (%d paired runs)" % (name, statistics.median(v), v[0], v[-1], len(v)))'
