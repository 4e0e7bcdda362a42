#!/usr/bin/env bash
# The adapter emulators and the test rigs are for tests and benchmarks only: neither program
# may contain one of their symbols.
#   no_emulator_in_programs.sh PROGRAM...
set -euo pipefail
status=0
for program in "$@"; do
  found=$(nm -C "$program" | grep -E 'Ds2480bEmulator|Ds2490Emulator|ScriptedBus|TamperLink|DeviceBench' || true)
  if [ -n "$found" ]; then
    echo "$program contains test-only symbols:"
    echo "$found" | head -5
    status=1
  else
    echo "$program: no emulator symbol"
  fi
done
exit $status
