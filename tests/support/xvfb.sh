#!/usr/bin/env bash
# Runs a command on a private virtual X server and passes on its exit code.
#   xvfb.sh [-s "SERVER ARGUMENTS"] COMMAND [ARGUMENT ...]
# The server picks a free display number itself (-displayfd), so runs in
# parallel, ours or anybody's, never race for one as xvfb-run -a can.
set -u
server_args="-screen 0 1024x768x24"
if [ "${1:-}" = "-s" ]; then
  server_args=$2
  shift 2
fi

work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
# shellcheck disable=SC2086 # the server arguments are words
Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$work/display" 2>"$work/server.log" &
server=$!

for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "xvfb.sh: the X server did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "xvfb.sh: the X server gave no display number" >&2
  exit 1
fi

DISPLAY=:$(tr -d '[:space:]' <"$work/display") "$@"
