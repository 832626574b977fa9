#!/usr/bin/env bash
# Writes a corpus of real Japanese prose for hmr-bench-generate --corpus: the
# text of the Japanese manual pages of Debian's manpages-ja package, one line
# of prose a line, the roff markup taken out, only lines with Japanese in them.
#
#   bench/prose-corpus.sh OUT_FILE [MAN_DIR]   (MAN_DIR default: the folder ja on the
#                                              manual's path, as manpath gives it)
set -euo pipefail
out=${1:?usage: bench/prose-corpus.sh OUT_FILE [MAN_DIR]}
mkdir -p "$(dirname "$out")"
# The Japanese pages lie in the folder ja of a folder of the manual's path.
dir=${2:-}
if [ -z "$dir" ] && command -v manpath >/dev/null; then
    IFS=: read -r -a roots <<<"$(manpath 2>/dev/null)"
    for root in "${roots[@]}"; do
        [ -d "$root/ja" ] && { dir=$root/ja; break; }
    done
fi
if [ -z "$dir" ] || [ ! -d "$dir" ]; then
    echo "no Japanese manual pages found: install the Debian package manpages-ja" \
         "(scripts/setup does) or give MAN_DIR" >&2
    exit 1
fi
find "$dir" -type f -name '*.gz' | LC_ALL=C sort | xargs zcat -f -- |
perl -CSD -ne '
    chomp;
    next if /^[.\x27]\s*\\"/;                      # roff comments
    if (/^[.\x27]\s*(?:SH|SS|B|I|BR|IR|RB|RI|BI|IB)\s+(.*)$/) { $_ = $1; s/"//g; }
    elsif (/^[.\x27]/) { next; }                    # other requests and macros
    s/\\f(?:\[[^\]]*\]|\(..|.)//g;                  # font changes
    s/\\[,\/&]//g; s/\\-/-/g; s/\\e/\\/g; s/\\ / /g;
    s/\\\(..//g; s/\\\*(?:\(..|.)//g;               # special characters, strings
    s/^\s+|\s+$//g;
    print "$_\n" if /\p{Han}|\p{Hiragana}|\p{Katakana}/;
' >"$out"
printf 'prose-corpus: %s lines, %s bytes in %s\n' "$(wc -l <"$out")" "$(wc -c <"$out")" "$out"
