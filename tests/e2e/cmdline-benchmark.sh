#!/usr/bin/env bash
# The benchmark mode in the real program: -b -br 2 -bf out.csv -bt ends by
# itself with exit 0 and its one-line summary, and writes a CSV whose header
# and row hold the device, the technique, the back buffer and the figures,
# whose frame rows are as many as its frame count and add up to its duration,
# a duration of at least the 2 s asked for and at most one frame more. Two
# runs with other warm-ups save the same picture of frame 40 (the time step
# is fixed), a PNG without alpha; a frame of the other technique differs; a
# .bmp name replaces the file there with the same frame. The CSV's and the
# BMP's names have a blank, as Windows quoting passes them.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/cmdline-common.sh"
e2e_init "$@"

csv="$E2E_WORK/bench out.csv"
cmdline_start "$E2E_DEBUG_FRAMES" -b -br 2 -bf "$(cmdline_windows_path "$csv")" -bt
e2e_wait_window 30
e2e_wait_exit 60
e2e_check 'the run ends by itself with exit code 0' test "$E2E_EXIT_CODE" -eq 0
e2e_check "the summary line is on the standard output ($(head -c 300 "$CMDLINE_OUTPUT"))" \
    grep -qaE '^benchmark: [0-9]+ frames in [0-9.]+ ms, [0-9.]+ fps; frame ms min [0-9.]+, median [0-9.]+, 99th percentile [0-9.]+, max [0-9.]+ \(Parallax Mapping, 512x512 X8R8G8B8, HAL ' \
    "$CMDLINE_OUTPUT"
e2e_check 'the CSV file exists' test -s "$csv"
tr -d '\r' <"$csv" >"$E2E_WORK/bench.csv"
e2e_check 'the CSV header' test "$(sed -n 1p "$E2E_WORK/bench.csv")" = \
    'device,device type,technique,width,height,format,warm-up s,duration ms,frames,fps,frame ms min,frame ms median,frame ms p99,frame ms max'
e2e_check 'the frame rows follow their own header' test "$(sed -n 3p "$E2E_WORK/bench.csv")" = 'frame,ms'
row=$(sed -n 2p "$E2E_WORK/bench.csv")
e2e_note "row: $row"
e2e_check 'the row names the device, its type, the technique and the back buffer' \
    bash -c '[[ "$1" =~ ^\"[^\"]+\",HAL,\"Parallax\ Mapping\",512,512,X8R8G8B8,1.000, ]]' _ "$row"
awk -F, -v out="$E2E_WORK/checks.txt" '
    NR == 2 { duration = $8; frames = $9; fps = $10; min = $11; median = $12; p99 = $13; max = $14 }
    NR > 3 { rows++; sum += $2; if ($1 != rows) order = "frame " rows " is numbered " $1
             if (rows == 1 || $2 < low) low = $2; if ($2 > high) high = $2 }
    END {
        printf "frames=%d rows=%d duration=%.3f sum=%.3f fps=%.3f min=%.4f low=%.4f max=%.4f high=%.4f p99=%.3f median=%.3f order=%s\n",
            frames, rows, duration, sum, fps, min, low, max, high, p99, median, order > out
        ok = frames == rows && frames > 10 && order == ""
        ok = ok && sum > duration - 0.01 * frames - 0.01 && sum < duration + 0.01 * frames + 0.01
        ok = ok && duration >= 2000 && duration <= 2000 + max + 0.01
        ok = ok && fps > 0.999 * frames * 1000 / duration && fps < 1.001 * frames * 1000 / duration
        ok = ok && min > low - 0.001 && min < low + 0.001 && max > high - 0.001 && max < high + 0.001
        ok = ok && min <= median && median <= p99 && p99 <= max
        exit ok ? 0 : 1
    }' "$E2E_WORK/bench.csv" && agrees=1 || agrees=0
e2e_check "the frames agree with the rows and the duration ($(cat "$E2E_WORK/checks.txt"))" test "$agrees" -eq 1
e2e_wait_wineserver_gone

picture() {
    local name=$1
    shift
    cmdline_start "$E2E_DEBUG_FRAMES" -b "$@" --screenshot-at 40 "$(cmdline_windows_path "$E2E_WORK/$name")"
    e2e_wait_exit 60
    e2e_check "$name: exit code 0" test "$E2E_EXIT_CODE" -eq 0
    e2e_check "$name: the picture is saved" test -s "$E2E_WORK/$name"
    e2e_wait_wineserver_gone
}
picture first.png -bw 0 -bfs 10
picture second.png -bw 0.5 -br 0.5
picture occlusion.png -bw 0 -bfs 10 --technique occlusion
# A file of the name given is replaced, here by a BMP of the same frame.
echo 'not a picture' >"$E2E_WORK/frame 40.bmp"
picture 'frame 40.bmp' -bw 0 -bfs 10
differing() {
    compare -metric AE "$E2E_WORK/$1" "$E2E_WORK/$2" null: 2>&1 | awk '{print int($1)}'
}
e2e_check "two runs save the same frame ($(differing first.png second.png) pixels differ)" \
    test "$(differing first.png second.png)" -eq 0
e2e_check "the BMP is that frame ($(differing first.png 'frame 40.bmp') pixels differ)" \
    test "$(differing first.png 'frame 40.bmp')" -eq 0
e2e_check "the PNG has no alpha channel ($(identify -format '%[channels]' "$E2E_WORK/first.png"))" \
    test "$(identify -format '%[channels]' "$E2E_WORK/first.png")" = srgb
e2e_check "the picture is 512x512" test "$(identify -format '%wx%h' "$E2E_WORK/first.png")" = 512x512
e2e_check "the picture shows the teapot, not only the clear colour ($(convert "$E2E_WORK/first.png" -format '%k' info:) colours)" \
    test "$(convert "$E2E_WORK/first.png" -format '%k' info:)" -gt 1000
e2e_check "the occlusion pass draws another frame ($(differing first.png occlusion.png) pixels differ)" \
    test "$(differing first.png occlusion.png)" -gt 1000
e2e_finish
