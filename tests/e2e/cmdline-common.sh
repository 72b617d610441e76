# Helpers of the command-line scripts, sourced after lib.sh.

# cmdline_start WINEDEBUG ARGS...: starts parallax.exe with ARGS in the
# background from the run folder. Its standard output goes to CMDLINE_OUTPUT;
# its standard error (the program's faults and Wine's trace) whole to
# CMDLINE_ERRORS and through the log filter to E2E_LOG.
cmdline_start() {
    local debug=$1
    shift
    E2E_STARTS=$((E2E_STARTS + 1))
    E2E_LOG=$E2E_WORK/program-$E2E_STARTS.log
    CMDLINE_OUTPUT=$E2E_WORK/output-$E2E_STARTS.txt
    CMDLINE_ERRORS=$E2E_WORK/errors-$E2E_STARTS.txt
    E2E_WINDOW=
    : >"$E2E_LOG"
    (
        set +e +o pipefail
        cd "$E2E_RUN_DIR"
        WINEDEBUG=$debug "$E2E_WRAPPER" "$E2E_PREFIX" ./parallax.exe "$@" 2>&1 >"$CMDLINE_OUTPUT" |
            tee "$CMDLINE_ERRORS" | grep --line-buffered -aE "$E2E_LOG_FILTER" >"$E2E_LOG"
        exit "${PIPESTATUS[0]}"
    ) &
    E2E_PROGRAM_PID=$!
    e2e_note "started parallax.exe $* (WINEDEBUG=$debug), output $CMDLINE_OUTPUT"
}

# A Windows path of a file in the work folder, as the program reads it.
cmdline_windows_path() {
    echo "Z:${1//\//\\}"
}
