#!/usr/bin/env bash
# Whole-process extraction benchmark: "hmr-cli extract --content PHRASE"
# writing its rows to a file, against "rg -c -E shift_jis PHRASE" over the
# archive's CP932 files, each run in turn, reported by the median of each
# and their ratio.
#
#   bench/extract.sh ARCHIVE_DIR STORE_DIR [RUNS]     (default RUNS: 7)
#
# STORE_DIR/HMR.mdb is made with "hmr-cli --home STORE_DIR import" from the
# archive's files when it is missing; "hmr-cli --home STORE_DIR index" before
# a run measures the store with its phrase index. The archive comes from
# build/bench/hmr-bench-generate DIR MESSAGES.
#
# Environment:
#   BUILD_DIR  build tree with hmr-cli (default: build in the repository)
#   PHRASES    the phrases, separated by spaces (default: the extraction
#              benchmark's content phrases)
#
# Hit counts differ by design: rg counts lines anywhere in the files, the
# store counts messages, and the store's LIKE ignores case and width.
set -euo pipefail

# shellcheck source=bench/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_tools

if [ $# -lt 2 ]; then
    sed -n '2,20p' "${BASH_SOURCE[0]}" >&2
    exit 2
fi
archive=$1
store=$2
runs=${3:-7}
read -r -a phrases <<<"${PHRASES:-今日 よろしく Window 携帯電話 時間 Windows 宝くじ}"

[ -x "$cli" ] || { echo "missing $cli: build the target hmr-cli" >&2; exit 1; }
command -v rg >/dev/null || { echo "rg not found (Debian package ripgrep)" >&2; exit 1; }
shopt -s nullglob
files=("$archive"/*.txt)
[ ${#files[@]} -gt 0 ] || { echo "no .txt files in $archive" >&2; exit 1; }
if [ ! -f "$store/HMR.mdb" ]; then
    echo "importing ${#files[@]} files into $store" >&2
    "$cli" --home "$store" import "${files[@]}" >/dev/null
fi

out=$(mktemp -d -t hmr-bench-extract.XXXXXX)
trap 'rm -rf "$out"' EXIT

timed_out=$out/stdout

printf '%-12s %10s %10s %7s\n' phrase "hmr-cli ms" "rg ms" ratio
for phrase in "${phrases[@]}"; do
    : >"$out/hmr"
    : >"$out/rg"
    # One run of each first, not counted: the files and the store in the
    # page cache.
    for ((i = 0; i <= runs; i++)); do
        timed "$cli" --home "$store" extract --content "$phrase"
        [ "$i" -eq 0 ] || echo "$us" >>"$out/hmr"
        # rg's status 1 only says that nothing matched.
        timed rg -c -E shift_jis "$phrase" "${files[@]}" || [ $? -eq 1 ]
        [ "$i" -eq 0 ] || echo "$us" >>"$out/rg"
    done
    hmr=$(median 1000 <"$out/hmr")
    rg=$(median 1000 <"$out/rg")
    printf '%-12s %10s %10s %7s\n' "$phrase" "$hmr" "$rg" "$(awk -v a="$hmr" -v b="$rg" 'BEGIN { printf "%.2f", a / b }')"
done
