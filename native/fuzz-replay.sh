#!/usr/bin/env bash
# Runs every seed and every kept finding of a harness once through it, without
# fuzzing: a crash once found stays fixed.
#   fuzz-replay.sh FUZZ_EXECUTABLE HARNESS_DIR
# HARNESS_DIR holds corpus/ and regressions/. A run over 5 seconds counts as a
# hang (the fuzzer's limit is 1 second; the margin is for a loaded machine).
set -euo pipefail
fuzzer=$1
dir=$2
inputs=()
for folder in "$dir/corpus" "$dir/regressions"; do
    [ -d "$folder" ] || continue
    while IFS= read -r -d '' file; do
        inputs+=("$file")
    done < <(find "$folder" -maxdepth 1 -type f ! -name '.*' ! -name 'README*' -print0 | sort -z)
done
if [ ${#inputs[@]} -eq 0 ]; then
    echo "no corpus or regression file in $dir" >&2
    exit 1
fi
echo "replaying ${#inputs[@]} files of $dir"
# One process for all files: libFuzzer runs each file given by name once and
# stops at the first that fails, naming it.
exec "$fuzzer" -timeout=5 -rss_limit_mb=2048 "${inputs[@]}"
