#!/usr/bin/env bash
# Installs what is missing, then runs each stage in turn and prints one line per stage: the
# format check of the sources and tests; every test built with warnings as errors (ci); the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer (asan); a short bounded
# run of each fuzz target (fuzz); the Windows build, cross-compiled with MinGW-w64, with its tests
# under Wine and every command compared with the Linux program's (windows); the web build, its
# core's tests under node and the page in headless Chromium (web). Each preset builds in
# its own folder. The last line is the
# whole run's count, "N passed, N failed"; the status is 0 only when nothing failed. What each
# stage printed is in build-logs/STAGE.log.
# Usage: scripts/test.sh [STAGE...]   (default: every stage)
set -uo pipefail
cd "$(dirname "$0")/.."

# A stage is a function stage_NAME that runs its checks with its output in its log and sets
# stage_passed and stage_failed; a new stage is a new function and a new name in this list.
stages=(format ci asan fuzz windows web)

logs=build-logs
mkdir -p "$logs"
jobs="$(nproc)"
# ccache, where installed, makes a second run rebuild only what changed.
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER+set}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
# Nothing a test or script does lands in the user's own state or configuration.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_STATE_HOME="$scratch/state" XDG_CONFIG_HOME="$scratch/config"

# Counts a ctest run from its summary line "N% tests passed, F tests failed out of T".
count_ctest() {
  local summary
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -1)
  if [ -z "$summary" ]; then
    stage_failed=$((stage_failed + 1))  # ctest did not get to run
    return
  fi
  local failed total
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
  stage_passed=$((stage_passed + total - failed))
  stage_failed=$((stage_failed + failed))
}

# Configures, builds and tests one preset; a build that fails counts as one failed check.
preset_stage() {
  local preset=$1 log=$2
  if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs"; } >"$log" 2>&1
  then
    stage_failed=1
    return
  fi
  ctest --preset "$preset" -j "$jobs" >>"$log" 2>&1
  count_ctest "$log"
}

stage_format() {
  if git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'fuzz/*.cpp' |
    xargs -0 clang-format-14 --dry-run -Werror >"$1" 2>&1; then
    stage_passed=1
  else
    stage_failed=1
  fi
}
stage_ci() { preset_stage ci "$1"; }
stage_asan() { preset_stage asan "$1"; }
stage_fuzz() { preset_stage fuzz "$1"; }

# The Windows build's packages are installed here, only when the stage runs.
stage_windows() {
  local log=$1
  if ! { scripts/install-deps.sh windows && cmake --preset windows &&
    cmake --build --preset windows -j "$jobs"; } >"$log" 2>&1; then
    stage_failed=1
    return
  fi
  # Wine itself now and then fails to start a program: a silent exit within a hundredth of a
  # second, seen about once in eight runs of the suite, never reproduced alone. The tests that
  # failed get one more run, whose count stands; the log shows both.
  ctest --preset windows -j "$jobs" >>"$log" 2>&1
  count_ctest "$log"
  if [ "$stage_failed" -gt 0 ]; then
    local passed_first=$stage_passed
    stage_passed=0
    stage_failed=0
    echo "== the failed tests once more" >>"$log"
    ctest --preset windows --rerun-failed >>"$log" 2>&1
    count_ctest "$log"
    stage_passed=$((passed_first + stage_passed))
  fi
  # Every command through the Linux program (built if the ci stage did not run) and through the
  # Windows one: the same bytes out, one check.
  local ci_build
  ci_build=$(cmake --preset ci 2>>"$log" | sed -n 's/^-- Build files have been written to: //p')
  if cmake --build --preset ci --target zentrax-stats -j "$jobs" >>"$log" 2>&1 &&
    tests/cli/same_on_windows.sh "$ci_build/bin/zentrax-stats" build-windows >>"$log" 2>&1; then
    stage_passed=$((stage_passed + 1))
  else
    stage_failed=$((stage_failed + 1))
  fi
}

# The web build's packages are installed here, only when the stage runs. The page's test compares
# its patches with the native zentrax-stats: the ci preset's (built here if the ci stage did not
# run).
stage_web() {
  local log=$1
  if ! { scripts/install-deps.sh web && cmake --preset ci &&
    cmake --build --preset ci --target zentrax-stats make_test_rom -j "$jobs" &&
    cmake --preset web && cmake --build --preset web -j "$jobs"; } >"$log" 2>&1; then
    stage_failed=1
    return
  fi
  ctest --preset web -j "$jobs" >>"$log" 2>&1
  count_ctest "$log"
}

requested=("$@")
[ ${#requested[@]} -gt 0 ] || requested=("${stages[@]}")
# The command line is checked before anything is installed or built.
for stage in "${requested[@]}"; do
  case $stage in
    -h | --help)
      echo "Usage: scripts/test.sh [STAGE...]   (default: every stage)"
      echo "Installs what the tests need, then runs the stages: ${stages[*]}."
      echo "Each prints one line with its counts; its output is in $logs/STAGE.log."
      exit 0
      ;;
  esac
  if ! declare -F "stage_$stage" >/dev/null; then
    echo "test.sh: no stage \"$stage\"; the stages are ${stages[*]}" >&2
    exit 2
  fi
done

printf '== packages: '
if ! scripts/install-deps.sh >"$logs/packages.log" 2>&1; then
  echo "FAILED, see $logs/packages.log"
  echo "0 passed, 1 failed"
  exit 1
fi

echo "ok"

passed=0
failed=0
for stage in "${requested[@]}"; do
  stage_passed=0
  stage_failed=0
  log="$logs/$stage.log"
  start=$SECONDS
  # The stage's name first, so that the line shows where the run is; its count when done.
  printf '== %s: ' "$stage"
  "stage_$stage" "$log"
  verdict="ok"
  [ "$stage_failed" -eq 0 ] || verdict="FAILED, see $log"
  echo "$stage_passed passed, $stage_failed failed in $((SECONDS - start)) s: $verdict"
  # Where a run is read only from its output (CI), the failed stage's last lines tell why.
  if [ "$stage_failed" -gt 0 ]; then
    grep -E '\*\*\*Failed|Failed +[0-9.]+ sec|error:|Error [0-9]' "$log" | head -n 20 | sed 's/^/   /'
    tail -n 15 "$log" | sed 's/^/   /'
  fi
  passed=$((passed + stage_passed))
  failed=$((failed + stage_failed))
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
