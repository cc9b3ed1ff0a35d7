#!/usr/bin/env bash
# Starts the workbench when it exists and a display is available; otherwise
# runs a sample program in the terminal with the headless runner.
set -u
cd "$(dirname "$0")/.."
gui=build/default/app/orvale
runner=build/default/cli/orvale-run
if [ -x "$gui" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$gui" "$@"
fi
if [ -x "$gui" ]; then
  echo "No display available: running examples/hello.bas with orvale-run instead."
else
  echo "Running examples/hello.bas with orvale-run."
fi
exec "$runner" examples/hello.bas
