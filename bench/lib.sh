# shellcheck shell=bash disable=SC2034
# Pieces the benchmark scripts share: sourced, not run. A script sources
# it, then calls bench_tools to find the programs of the build tree.

[ -n "${EPOCHREALTIME:-}" ] || { echo "needs bash 5 or later" >&2; exit 1; }

bench_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bench_root=$(cd "$bench_here/.." && pwd)

# The programs of the build tree BUILD_DIR (default: build in the
# repository); CLI, when set, names another hmr-cli.
bench_tools() {
    build=${BUILD_DIR:-"$bench_root/build"}
    generate=$build/bench/hmr-bench-generate
    floor=$build/bench/hmr-bench-import-floor
    phrases=$build/bench/hmr-bench-phrases
    tree=$build/bench/tree/hmr-bench-tree
    cli=${CLI:-$build/src/app/cli/hmr-cli}
}

# Runs a command with its standard output to the file $timed_out, which the
# caller names in its own scratch folder, leaving its wall microseconds in
# $us (bash's own clock: no process started to read it) and, when GNU time
# is on the PATH, its peak resident size in KB in $kb. Returns the
# command's status.
gnu_time=$(type -P time || true)
timed() {
    : "${timed_out:?names no file for the output of the command timed}"
    local rss
    rss=$(mktemp)
    local start=${EPOCHREALTIME/[.,]/} status=0
    if [ -n "$gnu_time" ]; then
        "$gnu_time" -f '%M' -o "$rss" "$@" >"$timed_out" || status=$?
    else
        "$@" >"$timed_out" || status=$?
    fi
    local end=${EPOCHREALTIME/[.,]/}
    us=$((end - start))
    kb=$(tail -n 1 "$rss")
    rm -f "$rss"
    return $status
}

# The median of the numbers on standard input, one a line, divided by
# ${1:-1} and printed with ${2:-1} decimals.
median() {
    sort -g | awk -v d="${1:-1}" -v p="${2:-1}" '{ v[NR] = $1 }
        END { if (!NR) { print "-"; exit }
              m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%.*f\n", p, m / d }'
}

# KB as MB with one decimal, or "-" for nothing.
mb() { [ -n "$1" ] && awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }' || echo "-"; }
