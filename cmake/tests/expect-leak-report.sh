#!/bin/sh
# Runs a program that leaks on purpose and passes only when the leak check
# reports that leak and fails the run for it.
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
fail() {
    echo "FAILED: $1"
    exit 1
}
[ "$status" -ne 0 ] || fail "the leaking program exited 0: the leak check is off"
printf '%s\n' "$output" | grep -q "ERROR: LeakSanitizer: detected memory leaks" || fail "no leak report"
printf '%s\n' "$output" | grep -q "leakOnPurpose" || fail "the report does not name the leaking function"
printf '%s\n' "$output" | grep -q "Tracer caught signal" && fail "the leak checker crashed"
echo "the leak was reported"
