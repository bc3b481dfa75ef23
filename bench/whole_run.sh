#!/bin/sh
# One whole run of cmatinv on a 20 x 20 matrix read from a file, against two anchors:
#   io_floor    the least the same job costs: the same answers and input file read, as many
#               bytes written to standard output and both result files, no arithmetic and no
#               formatting (bench/io_floor.cpp, linked statically like the Release program)
#   /bin/true   starting a program at all (dynamically linked)
# measured four ways:
#   wall time   paired: the programs run in turns (bench/paired_run.cpp), so that the load of
#               the machine at a moment hits all of them alike; ROUNDS rounds of RUNS turns,
#               the median per round and program, and per round the median of the ratios
#               to io_floor of the runs of one turn; the CPU time of the same runs alike
#   instructions executed, by callgrind
#   page faults and peak RSS
#               the minor page faults and the maximum resident set size, by /usr/bin/time,
#               the median of 21 runs
# Other builds of cmatinv named after the first two arguments (the build before a change, one
# with another compiler) take part in the same paired run and are measured alike; each must
# print and write the same bytes as the first.
# Usage: bench/whole_run.sh [path/to/cmatinv] [path/to/bench/folder] [path/to/other/cmatinv]...
#   defaults: build/release/cmatinv and build/bench/bench (cmake --preset bench &&
#   cmake --build --preset bench builds io_floor and paired_run there)
# ROUNDS (default 3), RUNS (default 300) and WARMUP (default 30) change the paired run.
# The runs take place in a new directory under $TMPDIR (default /tmp).
# Needs valgrind and GNU time (Debian: valgrind time).
set -eu

binary_built=$(realpath "${1:-build/release/cmatinv}")
tools=$(realpath "${2:-build/bench/bench}")
if [ "$#" -gt 2 ]; then
    shift 2
else
    set --
fi
rounds=${ROUNDS:-3}
runs=${RUNS:-300}
warmup=${WARMUP:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every program runs from a copy written here. How a file came into the page cache (just
# written, or read ahead in large pieces) changes how many of its pages a start maps: the same
# bytes showed 0.93 or 1.02 MiB peak RSS. Written copies put all programs on the same footing.
# The copies of other builds are named cmatinv-2, cmatinv-3, ... (paired_run names a program by
# its file name).
binary=$work/cmatinv
floor=$work/io_floor
cat "$binary_built" > "$binary"
cat "$tools/io_floor" > "$floor"
chmod +x "$binary" "$floor"
others=""
legend="cmatinv = $binary_built"
number=1
for other in "$@"; do
    number=$((number + 1))
    cat "$(realpath "$other")" > "$work/cmatinv-$number"
    chmod +x "$work/cmatinv-$number"
    others="$others $work/cmatinv-$number"
    legend="$legend
cmatinv-$number = $(realpath "$other")"
done
cd "$work"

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
# writes as many bytes as it did. Every other build must give the same bytes.
run_detached "$binary" < answers.txt > screen.txt
for file in inv_data.out inv_err.out; do
    if [ "$(wc -l < "$file")" -ne 20 ]; then
        echo "whole_run.sh: $file is incomplete; the run did not complete" >&2
        exit 1
    fi
done
sizes="$(wc -c < screen.txt) $(wc -c < inv_data.out) $(wc -c < inv_err.out)"
mkdir first
cp screen.txt inv_data.out inv_err.out first/
for other in $others; do
    run_detached "$other" < answers.txt > screen.txt
    for file in screen.txt inv_data.out inv_err.out; do
        if ! cmp -s "$file" "first/$file"; then
            echo "whole_run.sh: ${other##*/} wrote another $file than cmatinv" >&2
            exit 1
        fi
    done
done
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
paired_others=""
for other in $others; do
    paired_others="$paired_others -- $other"
done
# shellcheck disable=SC2086
"$tools/paired_run" "$rounds" "$runs" "$warmup" answers.txt \
    "$binary" -- "$floor" $sizes -- /bin/true $paired_others | tee paired.txt
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# Instructions.
instructions() {
    run_detached valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$@" \
        < answers.txt 2>&1 > /dev/null | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

# Minor page faults and peak resident memory in KiB, the medians of 21 runs.
faults_and_peak() {
    for _ in $(seq 21); do
        run_detached /usr/bin/time -f '%R %M' "$@" < answers.txt 2>&1 > /dev/null | tail -n 1
    done > usage.txt
    echo "$(cut -d' ' -f1 usage.txt | sort -n | sed -n 11p) $(cut -d' ' -f2 usage.txt | sort -n | sed -n 11p)"
}

# One line per program: name, instructions, page faults, peak RSS.
for program in "$binary" $others; do
    echo "${program##*/} $(instructions "$program") $(faults_and_peak "$program")"
done > measured.txt
# shellcheck disable=SC2086
echo "io_floor $(instructions "$floor" $sizes) $(faults_and_peak "$floor" $sizes)" >> measured.txt
echo "true - $(faults_and_peak /bin/true)" >> measured.txt

echo
echo "n = 20, file input (800 numbers of 17 significant digits)"
echo "load average: $load_before before, $load_after after the paired run"
echo "$legend"
# The medians of the rounds: "name T ms [xR]" for each program, the CPU times alike.
awk -v measured=measured.txt '
    /^medians of the rounds:/ || /^cpu medians of the rounds:/ {
        cpu = $1 == "cpu"
        for (k = cpu ? 6 : 5; k <= NF; ++k) {
            if ($(k + 2) == "ms") {
                name = $k
                if (cpu) { cpu_ms[name] = $(k + 1) } else { wall_ms[name] = $(k + 1); order[++count] = name }
                if (!cpu && substr($(k + 3), 1, 1) == "x") { ratio[name] = substr($(k + 3), 2) }
            }
        }
    }
    END {
        while ((getline line < measured) > 0) {
            split(line, f, " ")
            ins[f[1]] = f[2]; faults[f[1]] = f[3]; peak[f[1]] = f[4]
        }
        printf "%-10s %8s %9s %8s %9s %13s %7s %9s\n", "", "wall ms", "/ floor", "cpu ms",
            "/ floor", "instructions", "faults", "peak MiB"
        for (k = 1; k <= count; ++k) {
            name = order[k]
            printf "%-10s %8.3f %9s %8.3f %9s %13s %7s %9.2f\n", name, wall_ms[name],
                name == "io_floor" ? "1" : ratio[name], cpu_ms[name],
                name == "io_floor" ? "1" : sprintf("%.3f", cpu_ms[name] / cpu_ms["io_floor"]),
                ins[name] == "-" ? "" : sprintf("%.3f M", ins[name] / 1e6), faults[name],
                peak[name] / 1024
        }
        printf "targets for cmatinv: wall time / floor <= 1.15, instructions <= 1.4 M, peak RSS <= 1.0 MiB\n"
    }' paired.txt
