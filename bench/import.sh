#!/usr/bin/env bash
# Import benchmark: for each archive size, the time and peak memory of
# "hmr-cli import" against the floor an importer cannot beat.
#
#   bench/import.sh [MESSAGES...]        (default: 100000 1000000)
#
# Environment:
#   BUILD_DIR    build tree with the programs (default: build in the repository;
#                best configured with -DCMAKE_BUILD_TYPE=Release)
#   ARCHIVE_DIR  folder that keeps the generated archives archive-<messages>
#                between runs (default: this script's folder)
#   WORK_DIR     scratch space for the stores (default: a new folder in the
#                system's temporary folder, $TMPDIR or /tmp)
#   SEED         archive seed (default 1)
#   SHAPE        board (default: the board's own phrases), lexicon (another
#                vocabulary and message length) or prose (real Japanese prose
#                from the manpages-ja package, see bench/prose-corpus.sh)
#   KEEP_STORES  when set, the stores hmr-cli made are left in WORK_DIR
set -euo pipefail

# shellcheck source=bench/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_tools
here=$bench_here
seed=${SEED:-1}

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)

for tool in "$generate" "$floor"; do
    if [ ! -x "$tool" ]; then
        echo "missing $tool: build the targets hmr-bench-generate and hmr-bench-import-floor" >&2
        exit 1
    fi
done
have_cli=1
if [ ! -x "$cli" ]; then
    have_cli=0
    echo "note: $cli not found; the hmr-cli columns are left empty" >&2
fi
[ -n "$gnu_time" ] || echo "note: GNU time not found; peak memory is not measured" >&2

work=${WORK_DIR:-$(mktemp -d -t hmr-bench-import.XXXXXX)}
mkdir -p "$work"
echo "scratch: $work" >&2

shape=${SHAPE:-board}
shape_args=()
case $shape in
    board) ;;
    lexicon) shape_args=(--lexicon) ;;
    prose)
        corpus=${ARCHIVE_DIR:-$here}/prose-corpus.txt
        [ -s "$corpus" ] || "$here/prose-corpus.sh" "$corpus" >&2
        shape_args=(--corpus "$corpus")
        ;;
    *) echo "SHAPE must be board, lexicon or prose" >&2; exit 2 ;;
esac

rows=()
for n in "${sizes[@]}"; do
    archives=$here
    [ -z "${ARCHIVE_DIR:-}" ] || archives=$ARCHIVE_DIR
    archive=$archives/archive-$n
    [ "$shape" = board ] || archive=$archives/archive-$shape-$n
    stamp="$archive/.complete"
    wanted="messages=$n seed=$seed shape=$shape"
    if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$wanted" ]; then
        rm -rf "$archive"
        echo "generating $n messages into $archive" >&2
        "$generate" "$archive" "$n" --seed "$seed" "${shape_args[@]}" >"$work/generate-$n.txt"
        echo "$wanted" >"$stamp"
        sed 's/^/  /' "$work/generate-$n.txt" >&2
    else
        echo "using the archive in $archive" >&2
    fi
    mapfile -t files < <(find "$archive" -maxdepth 1 -name '*.txt' | sort)
    size=$(du -sm "$archive" | cut -f1)

    cli_s=- cli_kb=
    if [ $have_cli = 1 ]; then
        home=$work/cli-$n
        rm -rf "$home"
        mkdir -p "$home"
        echo "hmr-cli import of $n messages" >&2
        if timed_out=$work/cli-$n.out timed "$cli" --home "$home" import "${files[@]}" \
            2>"$work/cli-$n.err"; then
            cli_s=$(awk -v u="$us" 'BEGIN { printf "%.2f", u / 1e6 }')
            cli_kb=$kb
        else
            echo "hmr-cli failed; see $work/cli-$n.err" >&2
            cli_s=failed
        fi
        [ -n "${KEEP_STORES:-}" ] || rm -rf "$home"
    fi

    echo "floor for $n messages" >&2
    store=$work/floor-$n.db
    rm -f "$store" "$store-journal"
    timed_out=$work/floor-$n.txt timed "$floor" "$archive" "$store"
    sed 's/^/  /' "$work/floor-$n.txt" >&2
    floor_s=$(awk '$1 == "total_s" { print $2 }' "$work/floor-$n.txt")
    floor_kb=$(awk '$1 == "peak_rss_kb" { print $2 }' "$work/floor-$n.txt")
    rm -f "$store"

    ratio=-
    if [[ $cli_s =~ ^[0-9.]+$ ]]; then
        ratio=$(awk -v a="$cli_s" -v b="$floor_s" 'BEGIN { printf "%.1f", a / b }')
    fi
    rows+=("$(printf '%9s %8s %14s %9s %7s %14s %12s' "$n" "$size" "$cli_s" "$floor_s" \
        "$ratio" "$(mb "$cli_kb")" "$(mb "$floor_kb")")")
done

printf '%9s %8s %14s %9s %7s %14s %12s\n' messages "MB" "hmr-cli s" "floor s" ratio \
    "hmr-cli RSS MB" "floor RSS MB"
printf '%s\n' "${rows[@]}"
[ $have_cli = 1 ] || echo "(hmr-cli not built: $cli)"
