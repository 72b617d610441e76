#!/usr/bin/env bash
# What the system's loader needs before parallax.exe runs a line: only DLLs
# that every Windows has, and d3d9.dll; D3DX, which Windows does not ship,
# only through the delay-load, whose first step keeps the float arguments.
#   program-imports.sh PROGRAM.exe OBJDUMP NM
set -euo pipefail
program=$1 objdump=$2 nm=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The DLLs of Windows 7 to 11 a program like this may take.
system_dlls=' advapi32.dll comctl32.dll comdlg32.dll d3d9.dll dwmapi.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll shcore.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll windowscodecs.dll winmm.dll '

imports=$("$objdump" -p "$program" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || fail "objdump lists no imports of $program"
echo "# imports: $(echo $imports)"
for dll in $imports; do
    case "$system_dlls" in
    *" $dll "*) ;;
    *) fail "$program imports $dll, which is not a system DLL" ;;
    esac
done
echo "# ok: every import is a system DLL or d3d9.dll"
echo "$imports" | grep -qx d3d9.dll || fail "d3d9.dll is not imported"

symbols=$("$nm" "$program")
for symbol in __DELAY_IMPORT_DESCRIPTOR_libd3dx9_43_a __delayLoadHelper2 __imp_D3DXCreateEffect; do
    grep -q " $symbol\$" <<<"$symbols" || fail "$symbol is not in $program: D3DX is not delay-loaded"
done
echo "# ok: D3DX comes through the delay-load"
merge=$("$objdump" -d --disassemble=__tailMerge_libd3dx9_43_a "$program")
for register in xmm0 xmm1 xmm2 xmm3; do
    [ "$(grep -c "movdqa.*%$register" <<<"$merge")" -eq 2 ] ||
        fail "the delay-load's first step does not keep %$register"
done
echo "# ok: the first step of a delay-loaded call keeps xmm0-xmm3"
echo "PASS: program-imports"
