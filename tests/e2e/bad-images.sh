#!/usr/bin/env bash
# Damaged images with the real program, for what only its own boxes and its
# exit show (every shape runs in process in the badmedia device tests): a
# height.bmp whose height is the most negative number ends with the offer of
# the reference device, then the fatal message, the refusal traced with the
# file and the fault, and exit code 0; a decal texture whose mip count is
# 0xFFFFFFFF, which hangs the platform's reader, is refused with its line and
# the scene runs with no box until Esc ends it with 0. Then well-formed
# images the platform's BMP decoder crashes on, which the program's own
# decoders read: height.bmp as a bottom-up 32-bit file with red in the low
# byte, normal.bmp as its top-down form with a V4 header; the scene runs with
# no box and no refusal until Esc ends it with 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo-common.sh"
e2e_init "$@"

traced() {
    grep -qaF -- "$1" "$E2E_LOG"
}

# set_dword FILE OFFSET VALUE: the little-endian 32-bit field at OFFSET.
set_dword() {
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($3 & 255)) $((($3 >> 8) & 255)) \
        $((($3 >> 16) & 255)) $((($3 >> 24) & 255)))" |
        dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

e2e_use_run_copy height-most-negative
set_dword "$E2E_RUN_DIR/height.bmp" 22 $((0x80000000))
e2e_start
e2e_wait_window
demo_answer_box main box-height-fallback
demo_answer_box main box-height-fatal
e2e_check 'height.bmp: the refusal is traced with the file, the fault and the byte' \
    traced 'height.bmp: image refused, a height of -2147483648 rows (at byte 22)'
e2e_wait_exit
e2e_check 'height.bmp: exit code 0' test "$E2E_EXIT_CODE" -eq 0
e2e_wait_wineserver_gone

e2e_use_run_copy decal-mip-count
set_dword "$E2E_RUN_DIR/brick-red.dds" 28 $((0xFFFFFFFF))
e2e_start
e2e_wait_window
e2e_wait_scene
sleep 1
e2e_check 'brick-red.dds: the refusal is traced with the fault and the byte' \
    traced 'brick-red.dds: image refused, 4294967295 mip levels, more than the 10 of 512 x 512 x 1 pixels (at byte 28)'
e2e_check 'brick-red.dds: no box' bash -c '! xdotool search --onlyvisible --name "^(ERROR|main)\$" | grep -v "^'"$E2E_WINDOW"'\$" | grep -q .'
e2e_press Escape
e2e_wait_exit
e2e_check 'brick-red.dds: exit code 0' test "$E2E_EXIT_CODE" -eq 0
e2e_wait_wineserver_gone

# red_in_low_byte FILE v4: rewrites the 24-bit bottom-up BMP FILE as 32-bit
# with colour masks red 0xFF, green 0xFF00, blue 0xFF0000: bottom-up behind
# a 40-byte header, or with "v4" top-down behind a 108-byte one with an
# alpha mask, every alpha 0xFF.
red_in_low_byte() {
    perl -e '
        my ($path, $v4) = @ARGV;
        open(my $in, "<:raw", $path) or die "$path: $!";
        local $/; my $bmp = <$in>; close $in;
        my ($offBits) = unpack("V", substr($bmp, 10, 4));
        my ($width, $height) = unpack("V V", substr($bmp, 18, 8));
        my $stride = int(($width * 3 + 3) / 4) * 4;
        my @rows;
        for my $y (0 .. $height - 1) {
            my $row = substr($bmp, $offBits + $y * $stride, $width * 3);
            my $out = "";
            for my $x (0 .. $width - 1) {
                my ($b, $g, $r) = unpack("C3", substr($row, $x * 3, 3));
                $out .= pack("C4", $r, $g, $b, $v4 ? 255 : 0);
            }
            push @rows, $out;
        }
        @rows = reverse @rows if $v4;
        my $pixels = join("", @rows);
        my $headerSize = $v4 ? 108 : 40;
        my $header = pack("V l l v v V V l l V V", $headerSize, $width, $v4 ? -$height : $height,
            1, 32, 3, length($pixels), 2835, 2835, 0, 0);
        my $masks = pack("V3", 0xFF, 0xFF00, 0xFF0000);
        $header .= $v4 ? $masks . pack("V", 0xFF000000) . ("\0" x 52) : $masks;
        my $off = 14 + length($header);
        open(my $out, ">:raw", $path) or die "$path: $!";
        print $out "BM" . pack("V V V", $off + length($pixels), 0, $off) . $header . $pixels;
        close $out;' "$@"
}

e2e_use_run_copy decoded-maps
red_in_low_byte "$E2E_RUN_DIR/height.bmp" ""
red_in_low_byte "$E2E_RUN_DIR/normal.bmp" v4
e2e_start
e2e_wait_window
e2e_wait_scene
sleep 1
e2e_check 'red in the low byte: no refusal traced' bash -c '! grep -qaF "image refused" "$1"' _ "$E2E_LOG"
e2e_check 'red in the low byte: no box' bash -c '! xdotool search --onlyvisible --name "^(ERROR|main)\$" | grep -v "^'"$E2E_WINDOW"'\$" | grep -q .'
e2e_press Escape
e2e_wait_exit
e2e_check 'red in the low byte: exit code 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
