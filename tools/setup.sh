#!/usr/bin/env bash
# Installs what building and testing need on Debian 12: the mingw-w64 cross
# toolchain, Wine, a virtual X server with two window managers (openbox, and
# xfwm4 with its settings service and session bus) and input tools,
# ImageMagick for screenshots, CMake, GoogleTest's sources and clang-format;
# zlib for the cross build (linked statically); for the native build of the
# plain C++ parts (sanitizers, libFuzzer): clang 14 with its runtimes, LLVM's
# symbolizer and zlib's headers; Python and git for the release zip (its
# writer, and the last commit's time).
# Idempotent; runs apt only when something is missing. Needs root or sudo.
set -euo pipefail

packages=(mingw-w64 wine wine64 xvfb xauth x11-utils xdotool openbox xfwm4 xfconf dbus-daemon
          imagemagick fonts-liberation cmake googletest clang-format libz-mingw-w64-dev
          clang-14 libclang-rt-14-dev llvm-14 zlib1g-dev python3 git libstb-dev)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
