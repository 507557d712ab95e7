#!/bin/sh
# Runs a test program on a virtual X display of its own with Qt's xcb
# platform. Xvfb picks a free display itself (-displayfd), so tests run side by
# side never race for one. Exits with 77 (reported as skipped) when Xvfb is not
# installed.
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed: skipped"
    exit 77
fi
report=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$report" >/dev/null 2>&1 &
server=$!
waited=0
while ! grep -q . "$report" 2>/dev/null; do
    if ! kill -0 "$server" 2>/dev/null || [ "$waited" -ge 300 ]; then
        echo "Xvfb did not start"
        kill "$server" 2>/dev/null
        rm -f "$report"
        exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
done
display=$(head -n 1 "$report")
rm -f "$report"
export QT_QPA_PLATFORM=xcb DISPLAY=":$display"
unset XAUTHORITY
"$@"
status=$?
kill "$server"
wait "$server"
exit $status
