#!/usr/bin/env bash
# scripts/run with the simulated box, the window played by a stand-in that ends as a closed window
# does: the run ends with the window's status (0 after a normal close), the box is told to quit and
# has ended, and no line file is left behind. The steps it tells a newcomer come in the order they
# work (Parse, Connect with Panel, then Enter to reset the box), and Enter says what it did.
#   run_test.sh SIM IMAGE_TOOL
set -euo pipefail
sim=$1
image_tool=$2
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build=$work/build
mkdir -p "$build/tools/velmora-host" "$build/tools/velmora-stb-sim" "$build/tools/velmora-image"
ln -s "$sim" "$build/tools/velmora-stb-sim/velmora-stb-sim"
ln -s "$image_tool" "$build/tools/velmora-image/velmora-image"
# The window: notes what it was given and closes with the status the case asks for.
cat >"$build/tools/velmora-host/velmora-host" <<'HOST'
#!/usr/bin/env bash
echo "$@" >"$(dirname "$0")/args"
# Asked to, the window stays until the box has been reset, within a bounded wait of 10 s.
if [ -n "${HOST_UNTIL_RESET:-}" ]; then
  for _ in $(seq 100); do
    grep -q "sim: reset" "$HOST_UNTIL_RESET" 2>/dev/null && break
    sleep 0.1
  done
fi
exit "${HOST_STATUS:-0}"
HOST
chmod +x "$build/tools/velmora-host/velmora-host"

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

for status in 0 3; do
  rm -rf "$build/demo" "$build/tools/velmora-host/args"
  set +e
  HOST_STATUS=$status DISPLAY=:velmora-test VELMORA_BUILD_DIR="$build" VELMORA_NO_BUILD=1 \
    "$repo/scripts/run" </dev/null >"$work/run.out" 2>&1
  got=$?
  set -e
  [ "$got" -eq "$status" ] || fail "the window closed with $status, the run ended with $got: $(cat "$work/run.out")"
  grep -q -- "--port /dev/pts/" "$build/tools/velmora-host/args" 2>/dev/null ||
    fail "the window was not started on the box's line"
  for left in sim.in sim.out; do
    [ ! -e "$build/demo/$left" ] || fail "build/demo/$left was left behind (window status $status)"
  done
  grep -q "sim: quit" "$build/demo/sim.log" || fail "the box was not told to quit: $(cat "$build/demo/sim.log")"
done
# Whether `words` first appear in `file` in this order, counted from the first line that holds `from`.
in_order() {
  local file=$1 from=$2
  shift 2
  local text last=0 word at
  text=$(awk -v from="$from" 'index($0, from) { on = 1 } on' "$file")
  for word in "$@"; do
    at=$(awk -v text="$text" -v word="$word" 'BEGIN { print index(text, word) }')
    [ "$at" -gt "$last" ] || return 1
    last=$at
  done
}

# Help and the words at start: Parse comes before "Connect with Panel" (which shows only after it),
# and the reset with Enter after both.
"$repo/scripts/run" --help >"$work/help.out"
in_order "$work/help.out" "Without IMAGE" '"Parse"' '"Connect with Panel"' 'Enter' ||
  fail "--help does not give the steps in the order they work: $(cat "$work/help.out")"
! grep -q "set -euo" "$work/help.out" || fail "--help shows the script's code: $(cat "$work/help.out")"

rm -rf "$build/demo"
set +e
printf '\n' | HOST_UNTIL_RESET="$build/demo/sim.log" DISPLAY=:velmora-test VELMORA_BUILD_DIR="$build" \
  VELMORA_NO_BUILD=1 "$repo/scripts/run" >"$work/run.out" 2>&1
got=$?
set -e
[ "$got" -eq 0 ] || fail "the run with a reset ended with $got: $(cat "$work/run.out")"
in_order "$work/run.out" "is on the simulated box" "Parse" "Connect with Panel" "Enter" ||
  fail "the run does not give the steps in the order they work: $(cat "$work/run.out")"
grep -q "Reset sent: the box sends its sync byte 0xA5" "$work/run.out" ||
  fail "Enter did not say what it did: $(cat "$work/run.out")"
grep -q "sim: reset" "$build/demo/sim.log" || fail "Enter did not reset the box: $(cat "$build/demo/sim.log")"
exit $failed
