#!/usr/bin/env bash
# The production line's worked example in README.md, run as its reader runs it: the example's commands,
# taken from the README itself so the two cannot differ, typed into an interactive bash on a terminal
# of its own (job control on, as in a terminal window) in a new, empty folder, with the programs on
# PATH. Both simulated boxes must be configured, the log must hold the numbers the README shows, and
# the example's last step must end the simulated boxes.
#   readme_example_test.sh README PROGRAM_DIR...
# Exit 77 (skipped) when script(1), which gives the shell its terminal, is missing.
set -euo pipefail
readme=$1
shift

command -v script >/dev/null || { echo "SKIPPED: script (util-linux) is not installed"; exit 77; }

# Generous bounds for a busy machine: the example takes about 20 s (the boxes reset after 15 s).
example_limit_seconds=180
job_end_limit_seconds=15

work=$(mktemp -d)
# Whatever the example left running in its folder is ended with it.
cleanup() {
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    case $(readlink "/proc/$pid/cwd" 2>/dev/null) in
      "$work"/*) kill -KILL "$pid" 2>/dev/null || true ;;
    esac
  done
  rm -rf "$work"
}
trap cleanup EXIT

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# The example is the first fenced block after the paragraph that begins "A worked example with two
# simulated boxes". Its commands are the lines after "$ ", each with the lines that continue it (after
# a trailing backslash); its other lines are what the commands print.
awk '
  /^A worked example with two simulated boxes/ { found = 1 }
  found && /^```/ { if (in_block) exit; in_block = 1; next }
  in_block {
    if (continued) { print; continued = /\\$/; next }
    if (sub(/^\$ /, "")) { print; continued = /\\$/ }
  }' "$readme" >"$work/commands"
# The log lines the README shows for the example, up to the next section.
awk '
  /^A worked example with two simulated boxes/ { found = 1 }
  found && /^## / { exit }
  found && /"type":"box"/ { print }' "$readme" >"$work/log_example"
if [ ! -s "$work/commands" ]; then
  echo "FAILED: README.md has no worked example of the production line" >&2
  exit 1
fi
echo "== the example's commands"
cat "$work/commands"

mkdir "$work/trial"
path=$PATH
for dir in "$@"; do
  path=$(cd "$dir" && pwd):$path
done
# What a user at the keyboard does after the example: leave the shell.
{
  cat "$work/commands"
  echo exit
} >"$work/typed"

set +e
(
  cd "$work/trial"
  PATH=$path TERM=dumb PS1='$ ' HOME=$work timeout -k 5 $example_limit_seconds \
    script -qec "bash --norc --noprofile -i" /dev/null <"$work/typed" >"$work/terminal" 2>&1
)
status=$?
set -e
# The terminal's text without its carriage returns and the board's cursor movements.
sed -e 's/\r//g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/terminal" >"$work/terminal.txt"
echo "== the terminal"
cat "$work/terminal.txt"

# The shell ends with the status of the example's last command.
case $status in
  0) ;;
  124 | 137) fail "the example did not end within ${example_limit_seconds} s" ;;
  *) fail "the example's last command failed (status $status)" ;;
esac
grep -q "Stopped" "$work/terminal.txt" && fail "a job of the example was stopped by the shell"

log=$work/trial/boxes.jsonl
if [ ! -f "$log" ]; then
  fail "the example wrote no boxes.jsonl"
else
  echo "== boxes.jsonl"
  cat "$log"
  [ "$(grep -c '"type":"box"' "$log")" -eq 2 ] || fail "boxes.jsonl does not hold two boxes"
  [ "$(grep -c '"result":"done"' "$log")" -eq 2 ] || fail "not both boxes were configured"
  grep -q '"boxes":2,"done":2,"failed":0' "$log" || fail "the summary does not say 2 boxes done"
  # The numbers the README shows are the numbers the tools give.
  for field in block_crc32 client_crc32 client_size; do
    shown=$(grep -o "\"$field\":[^,]*" "$work/log_example" | sort -u)
    got=$(grep -o "\"$field\":[^,]*" "$log" | sort -u)
    [ -n "$shown" ] || fail "the README's log shows no $field"
    [ "$shown" = "$got" ] || fail "the README shows $shown, the example wrote $got"
  done
fi
grep -q "boxes 2  done 2  failed 0" "$work/terminal.txt" || fail "the board did not end with two boxes done"

# Waits until process $1, not a child of this shell, has ended (a zombie has), at most $2 seconds:
# its pidfd turns readable when it ends.
wait_process_end() {
  python3 - "$1" "$2" <<'PY'
import os, select, sys
try:
    fd = os.pidfd_open(int(sys.argv[1]))
except ProcessLookupError:
    sys.exit(0)
sys.exit(0 if select.select([fd], [], [], float(sys.argv[2]))[0] else 1)
PY
}

# The example's last step ended both simulated boxes: wait for each one still in the folder to end,
# within the limit.
left=0
for pid in $(ls /proc | grep -E '^[0-9]+$'); do
  [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$work/trial" ] || continue
  wait_process_end "$pid" "$job_end_limit_seconds" || left=1
done
[ $left = 0 ] || fail "a simulated box was still running after the example's last step"
exit $failed
