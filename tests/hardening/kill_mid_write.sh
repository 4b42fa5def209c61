#!/usr/bin/env bash
# Kills "zentrax-stats set" with SIGKILL just before each of its writes to the ROM in turn, under
# strace: the real binary, a real kill. Each time the restore point must already be on disk and
# list the write as interrupted, and "zentrax-stats undo" must give the original file back byte
# for byte. Exits 77 (skipped) where ptrace is not allowed.
# Usage: kill_mid_write.sh ZENTRAX_STATS MAKE_TEST_ROM
set -u
source "$(dirname "$0")/strace_setup.sh" "$@"

fail() {
  echo "FAIL: $*"
  exit 1
}

# One stat in each of the five tables: five writes to the ROM.
stats_args=(base_top_speed=1 motor_accel.red=2 tires.normal.skinny=3 top_speed.car2.gold=4
            ai_accel.car3.mega=5)
for nth in 1 2 3 4 5; do
  rm -rf "$dir/state"
  "$make_rom" "$rom" || exit 1
  cp "$rom" "$dir/before"
  (strace -f -qq -o "$dir/trace" -e trace=pwrite64 -e inject=pwrite64:signal=SIGKILL:when=$nth \
    "$stats" set "$rom" "${stats_args[@]}" >"$dir/out" 2>"$dir/err") 2>/dev/null
  status=$?
  [ "$status" -ne 0 ] || fail "write $nth: the killed set exited 0"
  # Killed before its second write or later, set has changed the file.
  if [ "$nth" -gt 1 ] && cmp -s "$rom" "$dir/before"; then
    fail "write $nth: the file is unchanged, so the kill came too early to tell anything"
  fi
  "$stats" history "$rom" >"$dir/history" 2>&1 || fail "write $nth: history failed: $(cat "$dir/history")"
  grep -q 'interrupted' "$dir/history" || fail "write $nth: no interrupted point: $(cat "$dir/history")"
  "$stats" undo "$rom" >"$dir/undo" 2>&1 || fail "write $nth: undo failed: $(cat "$dir/undo")"
  cmp -s "$rom" "$dir/before" || fail "write $nth: undo did not give the original back"
done
echo "ok: killed before each of the 5 writes, and undo gave the file back each time"
