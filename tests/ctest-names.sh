#!/usr/bin/env bash
# Every ctest name must be one that -R and --rerun-failed find again in the
# next build: no printed parameter ("# GetParam() = ...", the bytes of a
# struct or a pointer), no bare case number where a name generator is
# missing, nothing unwieldy.
#   ctest-names.sh BUILD_DIR
set -euo pipefail
cd "$1"
names=$(ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
count=$(printf '%s\n' "$names" | grep -c . || true)
if [ "$count" -lt 100 ]; then
    echo "FAIL: ctest -N listed only $count tests" >&2
    exit 1
fi
bad=$(printf '%s\n' "$names" | grep -E 'GetParam|TypeParam|#|<|>| |[0-9A-F]{2}-[0-9A-F]{2}|/[0-9]+$|/[0-9]+\.|^.{121,}$' || true)
if [ -n "$bad" ]; then
    echo "FAIL: test names that hold a printed parameter, a bare case number or more than 120 characters:" >&2
    printf '  %s\n' "$bad" >&2
    exit 1
fi
echo "$count test names, each named by its meaning"
