#!/usr/bin/env bash
# The README's modder's guide, followed literally: its commands run in order, in a folder with a
# synthetic zentrax.nes and a patch "someone sent", with zentrax-stats on the PATH. Every command
# must succeed (diff may say the stats differ), no undo may find nothing to undo, and the tuning
# the guide keeps must stay whole.
# Usage: modders_guide.sh README.md ZENTRAX_STATS MAKE_TEST_ROM
set -u
readme=$(realpath "$1")
stats=$(realpath "$2")
make_rom=$(realpath "$3")
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/state" "$work/config" "$work/guide"
ln -s "$stats" "$work/bin/zentrax-stats"
export PATH="$work/bin:$PATH" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"
cd "$work/guide" || exit 1
"$make_rom" zentrax.nes >/dev/null
cp zentrax.nes sent.nes
zentrax-stats set sent.nes base_top_speed=180 --no-restore-point -q
zentrax-stats set zentrax.nes base_top_speed=180 --ips someones.ips -q

# The lines of the shell blocks between the guide's heading and the next section.
mapfile -t lines < <(awk '/^### A modder.s guide/ {on = 1; next} on && /^## / {exit}
  on && /^```sh$/ {block = 1; next} on && /^```$/ {block = 0; next} on && block' "$readme")
[ "${#lines[@]}" -ge 10 ] || fail "found only ${#lines[@]} commands in the guide"
for line in "${lines[@]}"; do
  bash -c "$line" >"$work/out" 2>"$work/err"
  status=$?
  allowed=0
  [[ $line == "zentrax-stats diff "* ]] && allowed=1
  if [ "$status" -ne 0 ] && [ "$status" -ne "$allowed" ]; then
    fail "'$line' exited with $status: $(cat "$work/err")"
  fi
  if grep -q "nothing to undo" "$work/err"; then fail "'$line' found nothing to undo"; fi
done
[ "$(grep -c '^ *"[a-z_.0-9]*": [0-9]' tuning.json)" -eq 60 ] ||
  fail "tuning.json no longer holds every stat"
grep -q '"base_top_speed": 190' tuning.json || fail "tuning.json lost the edit"

[ "$failures" -eq 0 ] || exit 1
echo "ok"
