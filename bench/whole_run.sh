#!/bin/sh
# One whole run of cmatinv on a 20 x 20 matrix read from a file, against two anchors:
#   io_floor    the least the same job costs: the same answers and input file read, as many
#               bytes written to standard output and both result files, no arithmetic and no
#               formatting (bench/io_floor.cpp, linked statically like the Release program)
#   /bin/true   starting a program at all (dynamically linked)
# measured three ways:
#   wall time   paired: the programs run in turns (bench/paired_run.cpp), so that the load of
#               the machine at a moment hits all of them alike; ROUNDS rounds of RUNS turns,
#               the median per round and program, and per round the median of the ratios
#               to io_floor of the runs of one turn
#   instructions executed, by callgrind
#   peak RSS    the maximum resident set size, by /usr/bin/time -v
# Usage: bench/whole_run.sh [path/to/cmatinv] [path/to/bench/folder]
#   defaults: build/release/cmatinv and build/bench/bench (cmake --preset bench &&
#   cmake --build --preset bench builds io_floor and paired_run there)
# ROUNDS (default 3), RUNS (default 300) and WARMUP (default 30) change the paired run.
# The runs take place in a new directory under $TMPDIR (default /tmp).
# Needs valgrind and GNU time (Debian: valgrind time).
set -eu

binary_built=$(realpath "${1:-build/release/cmatinv}")
tools=$(realpath "${2:-build/bench/bench}")
rounds=${ROUNDS:-3}
runs=${RUNS:-300}
warmup=${WARMUP:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Both programs run from copies written here. How a file came into the page cache (just
# written, or read ahead in large pieces) changes how many of its pages a start maps: the same
# bytes showed 0.93 or 1.02 MiB peak RSS. Written copies put both programs on the same footing.
binary=$work/cmatinv
floor=$work/io_floor
cat "$binary_built" > "$binary"
cat "$tools/io_floor" > "$floor"
chmod +x "$binary" "$floor"

# The matrix: 800 numbers with 17 significant digits each (uniform in [-1, 1), both parts),
# from a fixed Park-Miller sequence, so every machine reads the same file.
awk 'BEGIN {
    x = 20020517
    for (k = 0; k < 800; ++k) {
        x = (16807 * x) % 2147483647
        printf "%.17g%s", 2 * x / 2147483647 - 1, (k % 8 == 7) ? "\n" : " "
    }
}' > matrix.txt
printf '20\n2\nmatrix.txt\n' > answers.txt

# Without a controlling terminal the final key wait ends at once, as in a script.
run_detached() {
    setsid "$@"
}

# One run of cmatinv first: it must complete (both result files, 20 lines each), and the floor
# writes as many bytes as it did.
run_detached "$binary" < answers.txt > screen.txt
for file in inv_data.out inv_err.out; do
    if [ "$(wc -l < "$file")" -ne 20 ]; then
        echo "whole_run.sh: $file is incomplete; the run did not complete" >&2
        exit 1
    fi
done
sizes="$(wc -c < screen.txt) $(wc -c < inv_data.out) $(wc -c < inv_err.out)"
# shellcheck disable=SC2086
run_detached "$floor" $sizes < answers.txt > floor_screen.txt
floor_sizes="$(wc -c < floor_screen.txt) $(wc -c < inv_data.out) $(wc -c < inv_err.out)"
if [ "$floor_sizes" != "$sizes" ]; then
    echo "whole_run.sh: io_floor wrote $floor_sizes bytes, cmatinv $sizes" >&2
    exit 1
fi

# Wall time, paired. The load of the machine is shown before and after: other jobs slow the
# programs alike, but not always by the same factor.
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# shellcheck disable=SC2086
"$tools/paired_run" "$rounds" "$runs" "$warmup" answers.txt \
    "$binary" -- "$floor" $sizes -- /bin/true | tee paired.txt
medians=$(grep "^medians of the rounds" paired.txt)
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# Instructions.
instructions() {
    run_detached valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$@" \
        < answers.txt 2>&1 > /dev/null | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
# shellcheck disable=SC2086
instructions_floor=$(instructions "$floor" $sizes)
instructions_cmatinv=$(instructions "$binary")

# Peak resident memory.
peak_kib() {
    run_detached /usr/bin/time -v "$@" < answers.txt 2>&1 > /dev/null |
        sed -n 's/.*Maximum resident set size (kbytes): *//p'
}
rss_cmatinv=$(peak_kib "$binary")
# shellcheck disable=SC2086
rss_floor=$(peak_kib "$floor" $sizes)
rss_true=$(peak_kib /bin/true)

echo "$medians" | awk -v i="$instructions_cmatinv" -v fi="$instructions_floor" \
    -v r="$rss_cmatinv" -v rf="$rss_floor" -v rt="$rss_true" -v load="$load_before before, $load_after after" '{
    # medians of the rounds:  cmatinv C ms xR  io_floor F ms  true T ms xR
    printf "\nn = 20, file input (800 numbers of 17 significant digits)\n"
    printf "load average:       %s the paired run\n", load
    printf "wall time, median:  cmatinv %s ms   io_floor %s ms   /bin/true %s ms\n", $6, $10, $13
    printf "ratio to the floor: %s   (median of the rounds; target <= 1.15)\n", substr($8, 2)
    printf "instructions:       cmatinv %.3f M   io_floor %.3f M   (target <= 1.4 M)\n",
        i / 1e6, fi / 1e6
    printf "peak RSS:           cmatinv %.2f MiB   io_floor %.2f MiB   /bin/true %.2f MiB" \
        "   (target <= 1.0 MiB)\n", r / 1024, rf / 1024, rt / 1024
}'
