#!/usr/bin/env bash
# Every speed figure of the store on each archive given, in one table row per
# archive:
#   extraction  "hmr-cli extract --content C" with its rows to a file, over
#               "rg -c -E shift_jis P" over the archive's files, for the
#               conditions hmr-bench-phrases chooses by counting the archive
#               (its commonest kanji pair, its commonest katakana word, an OR
#               of three common words, a word in about a quarter of the
#               messages, a wildcard pattern) and any PHRASES: without the
#               phrase index / with it; and the largest peak resident size of
#               an extraction;
#   index       "hmr-cli index" over "hmr-cli import" of the same files;
#   size        the store file with the index over the file without;
#   import      "hmr-cli import" over the floor (hmr-bench-import-floor's
#               total_s, as bench/import.sh has it);
#   panes       where the viewer is built, hmr-bench-tree --store on the
#               store: the first expansion of the category with the most
#               threads, the extraction list of every message listed and
#               painted, the slowest of its four header clicks (one run).
# Each ratio is the median of the ratios of alternated runs (A B A B), after
# one run of each not counted for the extractions. Each run imports into a
# new store; the last store is kept for the extractions and the panes, then
# deleted.
#
#   bench/goals.sh ARCHIVE_DIR...
#
# Environment:
#   BUILD_DIR  build tree with the programs (default: build in the repository;
#              best configured with -DCMAKE_BUILD_TYPE=Release)
#   CLI        the hmr-cli to measure (default: BUILD_DIR's); the other
#              programs still come from BUILD_DIR, so an older build's
#              hmr-cli can be measured with today's benchmarks; the panes are
#              then left out, as they would be today's viewer on its store
#   WORK_DIR   scratch space for the stores (default: a new folder in $TMPDIR
#              or /tmp, removed at the end); at most one store with its index
#              and one floor store are there at once
#   RUNS       runs of each (default: 5 for an archive under 1 GB, else 3)
#   PHRASES    phrases searched for besides the chosen ones, separated by
#              spaces (a phrase the archive lacks still gives its times)
#   SYNTHETIC  when set, hmr-bench-tree also runs on its own store with one
#              category of as many threads as the archive has messages, and
#              its figures get columns of their own
#
# Details (the chosen conditions, their hits, the medians in ms) go to
# standard error as they are measured; the table to standard output.
set -euo pipefail

# shellcheck source=bench/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_tools

if [ $# -lt 1 ]; then
    sed -n '2,40p' "${BASH_SOURCE[0]}" >&2
    exit 2
fi
for tool in "$cli" "$floor" "$phrases"; do
    [ -x "$tool" ] || { echo "missing $tool: build hmr-cli and the benchmarks" >&2; exit 1; }
done
command -v rg >/dev/null || { echo "rg not found (Debian package ripgrep)" >&2; exit 1; }
have_tree=0
[ -x "$tree" ] && [ -z "${CLI:-}" ] && have_tree=1
read -r -a fixed <<<"${PHRASES:-}"

if [ -n "${WORK_DIR:-}" ]; then
    mkdir -p "$WORK_DIR"
    work=$(mktemp -d "$WORK_DIR/hmr-goals.XXXXXX")
else
    work=$(mktemp -d -t hmr-goals.XXXXXX)
fi
trap 'status=$?; rm -rf "$work"; exit $status' EXIT
echo "scratch: $work" >&2

note() { echo "$*" >&2; }
div() { awk -v a="$1" -v b="$2" -v p="${3:-2}" 'BEGIN { if (b > 0) printf "%.*f\n", p, a / b; else print "-" }'; }
# The bytes of the store's files: a whole number however large (awk's
# print would write a large one in exponent form).
bytes_of() { stat -c %s "$1"/HMR.mdb* | awk '{ s += $1 } END { printf "%.0f\n", s }'; }

# Extraction condition $1 against rg pattern $2 on the store $home, $runs
# times each in turn after one of each not counted: leaves the median ratio
# in $ratio, the medians in ms in $hmr_ms and $rg_ms, the rows in $rows and
# the largest peak of hmr-cli in $peak_kb.
extraction() {
    local condition=$1 pattern=$2 i hmr_us
    : >"$work/ratios"
    : >"$work/hmr"
    : >"$work/rg"
    peak_kb=0
    for ((i = 0; i <= runs; i++)); do
        timed_out=$work/rows timed "$cli" --home "$home" extract --content "$condition" || {
            note "hmr-cli extract --content $condition failed"
            return 1
        }
        hmr_us=$us
        [ "${kb:-0}" -le "$peak_kb" ] || peak_kb=$kb
        # rg's status 1 only says that nothing matched.
        timed_out=$work/rg-out timed rg -c -E shift_jis -e "$pattern" "${files[@]}" || [ $? -eq 1 ]
        [ "$i" -gt 0 ] || continue
        echo "$hmr_us" >>"$work/hmr"
        echo "$us" >>"$work/rg"
        div "$hmr_us" "$us" 4 >>"$work/ratios"
    done
    ratio=$(median 1 2 <"$work/ratios")
    hmr_ms=$(median 1000 <"$work/hmr")
    rg_ms=$(median 1000 <"$work/rg")
    rows=$(wc -l <"$work/rows")
}

# Every case on the store as it is now, its ratio added to ${cells[NAME]}.
declare -A cells
extractions() {
    local label=$1 c name
    for c in "${!conditions[@]}"; do
        name=${names[$c]}
        extraction "${conditions[$c]}" "${patterns[$c]}"
        note "  $label, $name \"${conditions[$c]}\": $rows rows, $hmr_ms ms / rg $rg_ms ms = $ratio, peak $(mb "$peak_kb") MiB"
        cells[$name]+=${cells[$name]:+/}$ratio
        [ "$peak_kb" -le "$extract_peak" ] || extract_peak=$peak_kb
    done
}

# The step of hmr-bench-tree's output whose line starts with $1, as "T ms
# +M MiB": its time and what it added, the slowest when several lines start
# so; for the list, the listing and painting after the read, then the whole
# step with the read in brackets.
pane_step() {
    awk -v step="$1" 'index($0, step) == 1 {
        t = 0; m = 0; painted = ""
        for (i = 1; i < NF; i++) {
            if ($(i + 1) == "ms" && !t) t = $i
            if ($i == "adds") m = $(i + 1)
            if ($i == "listed" && $(i + 1) == "and" && $(i + 2) == "painted") painted = $(i + 4)
        }
        if (t >= slowest) { slowest = t; adds = m; list = painted }
        found = 1
    }
    END {
        if (!found) exit
        if (list != "") printf "%.0f ms (%.0f ms with the read) +%.0f MiB", list, slowest, adds
        else printf "%.0f ms +%.0f MiB", slowest, adds
    }' "$2"
}

legend=()
kinds=(frequent katakana or3 quarter wildcard "${fixed[@]}")
table=()
for archive in "$@"; do
    archive=$(cd "$archive" && pwd)
    name=$(basename "$archive")
    shopt -s nullglob
    files=("$archive"/*.txt)
    shopt -u nullglob
    [ ${#files[@]} -gt 0 ] || { note "no .txt files in $archive"; exit 1; }
    archive_mb=$(du -sm "$archive" | cut -f1)
    runs=${RUNS:-$([ "$archive_mb" -lt 1024 ] && echo 5 || echo 3)}
    note "== $name: ${#files[@]} files, $archive_mb MB, $runs runs"

    names=() conditions=() patterns=()
    while IFS=$'\t' read -r what condition pattern share; do
        if [ "$what" = sample ]; then
            note "  phrases counted in $condition, $pattern"
            continue
        fi
        note "  $what: \"$condition\" in $share of the sample"
        names+=("$what") conditions+=("$condition") patterns+=("$pattern")
    done < <("$phrases" "$archive")
    for phrase in "${fixed[@]}"; do
        names+=("$phrase") conditions+=("$phrase") patterns+=("$phrase")
    done
    cells=()
    extract_peak=0
    line="  $name:"
    for c in "${!conditions[@]}"; do
        [ "${names[$c]}" = "${conditions[$c]}" ] || line+=" ${names[$c]} \"${conditions[$c]}\""
    done
    legend+=("$line")

    : >"$work/import-floor"
    : >"$work/index-import"
    : >"$work/sizes"
    home=$work/store
    for ((run = 1; run <= runs; run++)); do
        rm -f "$work/floor.db"
        timed_out=$work/floor.txt timed "$floor" "$archive" "$work/floor.db"
        rm -f "$work/floor.db"
        floor_s=$(awk '$1 == "total_s" { print $2 }' "$work/floor.txt")

        rm -rf "$home"
        mkdir -p "$home"
        timed_out=$work/import.json timed "$cli" --home "$home" import "${files[@]}" ||
            { note "hmr-cli import failed"; exit 1; }
        import_us=$us
        messages=$(awk -F'"messages":' 'NF > 1 { split($2, n, ","); s += n[1] } END { print s + 0 }' "$work/import.json")
        refused=$(grep -vc '"status":"imported"' "$work/import.json" || true)
        [ "$refused" -eq 0 ] || note "  $refused files not imported: see the import's report"
        without=$(bytes_of "$home")
        note "  run $run: import $(div "$import_us" 1000000 1) s, floor $floor_s s, store $((without / 1000000)) MB"
        div "$import_us" "$(awk -v s="$floor_s" 'BEGIN { print s * 1000000 }')" 4 >>"$work/import-floor"

        # The last store: its extractions without the index first.
        [ "$run" -lt "$runs" ] || extractions "without index"
        timed_out=$work/index.out timed "$cli" --home "$home" index || { note "hmr-cli index failed"; exit 1; }
        with=$(bytes_of "$home")
        note "  run $run: index $(div "$us" 1000000 1) s, store $((with / 1000000)) MB"
        div "$us" "$import_us" 4 >>"$work/index-import"
        div "$with" "$without" 4 >>"$work/sizes"
    done
    extractions "with index"

    expansion=- list=- click=- synthetic=()
    if [ $have_tree = 1 ]; then
        QT_QPA_PLATFORM=offscreen "$tree" --store "$home" >"$work/tree.txt" 2>"$work/tree.err" ||
            note "  hmr-bench-tree failed: $(tail -n 3 "$work/tree.err")"
        sed 's/^/  /' "$work/tree.txt" >&2
        expansion=$(pane_step "first expansion" "$work/tree.txt")
        list=$(pane_step "extraction listed" "$work/tree.txt")
        click=$(pane_step "header click" "$work/tree.txt")
        if [ -n "${SYNTHETIC:-}" ]; then
            QT_QPA_PLATFORM=offscreen "$tree" --threads "$messages" "$work/panes" >"$work/panes.txt" 2>/dev/null ||
                note "  hmr-bench-tree --threads $messages failed"
            sed 's/^/  synthetic: /' "$work/panes.txt" >&2
            for step in "first expansion" "reveal of the big" "extraction listed" "header click"; do
                cell=$(pane_step "$step" "$work/panes.txt")
                synthetic+=("${cell:--}")
            done
            rm -rf "$work/panes"
        fi
    fi
    rm -rf "$home"

    row="| $name | $messages"
    for kind in "${kinds[@]}"; do
        row+=" | ${cells[$kind]:--}"
    done
    row+=" | $(mb "$extract_peak") | $(median 1 2 <"$work/index-import") | $(median 1 2 <"$work/sizes")"
    row+=" | $(median 1 2 <"$work/import-floor") | ${expansion:--} | ${list:--} | ${click:--} |"
    for cell in "${synthetic[@]}"; do
        row+=" $cell |"
    done
    table+=("$row")
done

header="| archive | messages"
for kind in "${kinds[@]}"; do
    header+=" | $kind"
done
header+=" | extract peak MiB | index / import | with index / without | import / floor"
header+=" | first expansion | list painted | header click |"
[ -z "${SYNTHETIC:-}" ] || [ $have_tree = 0 ] ||
    header+=" one category of N threads: first expansion | its last revealed | list | header click |"
echo "$header"
echo "$header" | sed 's/[^|]*|/---|/g; s/^---//'
printf '%s\n' "${table[@]}"
echo
echo "Extraction / rg: without the index/with it. The conditions:"
printf '%s\n' "${legend[@]}"
