#!/usr/bin/env bash
# make dist twice, from two clean build folders: the same bytes both times,
# named with the project's version, holding the program, the media, the
# launcher and README.txt in a fixed order with the last commit's time; the
# program is the stripped Release build with the commit's time stamp and no
# path of this machine inside. The first zip stays for the unpacked-zip test.
#   dist-zip.sh SOURCE_DIR WORK_DIR OBJDUMP
set -euo pipefail
root=$(cd "$1" && pwd)
work=$(realpath -m "$2")
objdump=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
check() {
    local description=$1
    shift
    "$@" || fail "$description"
    echo "# ok: $description"
}

version=$(sed -n 's/^project(ParallaxTeapot VERSION \([0-9][0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "no version in the project line of CMakeLists.txt"
epoch=$(git -C "$root" log -1 --format=%ct)
name=parallax-teapot-$version-win64.zip

rm -rf "$work"
mkdir -p "$work"
for run in one two; do
    echo "# make dist into $work/$run"
    if ! JOBS=${JOBS:-4} bash "$root/tools/make-dist.sh" "$work/$run" >"$work/$run.log" 2>&1; then
        tail -n 30 "$work/$run.log" >&2
        fail "make dist into $work/$run failed; see $work/$run.log"
    fi
done
zip=$work/one/dist/$name
check "the zip is named after the version ($name)" test -f "$zip"
check 'two runs from clean folders give the same bytes' cmp "$zip" "$work/two/dist/$name"

expected='parallax.exe
hlsl.fx
t-pot.x
map.x
height.bmp
normal.bmp
brick-red.dds
brick-slate.dds
brick-sand.dds
ground.dds
parallax.cmd
README.txt'
listing=$(python3 - "$zip" <<'PYTHON'
import sys, zipfile
for info in zipfile.ZipFile(sys.argv[1]).infolist():
    print(info.filename, '%04d%02d%02d%02d%02d%02d' % info.date_time)
PYTHON
)
check "the files, in their order: $(echo $expected)" test "$(cut -d' ' -f1 <<<"$listing")" = "$expected"
stamp=$(TZ=UTC date -d "@$((epoch / 2 * 2))" +%Y%m%d%H%M%S)
check "every file has the last commit's time ($stamp)" \
    test "$(cut -d' ' -f2 <<<"$listing" | sort -u)" = "$stamp"

unpacked=$work/unpacked
mkdir -p "$unpacked"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$unpacked"
readme=$unpacked/README.txt
check "README.txt names the product and version $version" grep -q "^Parallax Teapot $version"$'\r'"\$" "$readme"
check 'README.txt has Windows line ends only' test "$(grep -c $'[^\r]$' "$readme")" -eq 0
for topic in 'DirectX End-User Runtime (June 2010)' 'Could not load required media.' 'Alt+Enter' \
    'exit code 126'; do
    check "README.txt speaks of $topic" grep -qF "$topic" "$readme"
done

program=$unpacked/parallax.exe
check 'the program has no debug sections' bash -c "! '$objdump' -h '$program' | grep -q '\.debug'"
check 'the program has no symbols' bash -c "'$objdump' -t '$program' | grep -q 'no symbols'"
for path in "$root" "$work"; do
    check "no path of this machine inside the program ($path)" bash -c "! grep -qaF '$path' '$program'"
done
stamped=$(TZ=UTC "$objdump" -p "$program" | sed -n 's/^Time\/Date\t*//p')
wanted=$(TZ=UTC date -d "@$epoch" '+%a %b %e %H:%M:%S %Y')
check "the program's time stamp is the commit's ($stamped)" test "$stamped" = "$wanted"
echo "PASS: dist-zip"
