#!/usr/bin/env bash
# The made shell files work: the bash completion, sourced, completes commands, stat names after
# set ROM, an option's words and files; the man pages name every command and exit status; the
# zsh completion parses and the fish completion completes where those shells are installed.
# Usage: shell_files_check.sh SHELL_FILES_DIR ZENTRAX_STATS MAKE_TEST_ROM
set -u
dir=$(realpath "$1")
stats=$(realpath "$2")
make_rom=$(realpath "$3")
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# shellcheck source=/dev/null
source "$dir/zentrax-stats.bash"
# Completes the last word of the given command line; the candidates, one line, sorted.
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zentrax_stats
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
expect() {
  local want=$1
  shift
  local got
  got=$(complete_line "$@")
  [ "$got" = "$want" ] || fail "completing '$*': got '$got', expected '$want'"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch game.nes gear.json

expect "set show" zentrax-stats s
expect "" zentrax-stats sx
expect "--version" zentrax-stats --vers
expect "motor_accel.red=" zentrax-stats set game.nes motor_accel.r
expect "top_speed.car1.mega=" zentrax-stats set game.nes base_top_speed=1 top_speed.car1.me
expect "top_speed.car1.mega=" zentrax-stats set --ips out.ips game.nes top_speed.car1.me
expect "game.nes" zentrax-stats set ga
expect "csv json" zentrax-stats export game.nes --format ""
expect "gear.json" zentrax-stats import game.nes ge
expect "--json" zentrax-stats info game.nes --js

# The man pages: every command of the help, every exit status.
page=$(sed 's/\\-/-/g' "$dir/zentrax-stats.1")
for command in $("$stats" --help | sed -n '/^SUBCOMMANDS:/,/^$/p' | awk 'NR > 1 && NF {print $1}'); do
  grep -q "^\.SS \"$command " <<<"$page" || fail "the man page has no section for $command"
done
"$make_rom" "$work/rom.nes" >/dev/null
names=$("$stats" show "$work/rom.nes" --json | sed -n 's/^ *"\([^"]*\)".*/\1/p')
[ "$(wc -l <<<"$names")" -eq 60 ] || fail "show --json did not list 60 names: $names"
for name in $names; do
  grep -qF "$name" <<<"$page" || fail "the man page does not name the stat $name"
done
for status in 0 1 2 3 4 5 6 7 8; do
  grep -q "\b$status [a-z]" <<<"$page" || fail "the man page does not tell exit status $status"
done
grep -q "^zentrax\\\\-editor" "$dir/zentrax-editor.1" || fail "the editor's man page does not name it"

if command -v zsh >/dev/null; then
  for f in "$dir"/_zentrax-*; do zsh -n "$f" || fail "$f does not parse in zsh"; done
fi
if command -v fish >/dev/null; then
  for f in "$dir"/*.fish; do fish -n "$f" || fail "$f does not parse in fish"; done
  fish_complete() {
    fish -c "source '$dir/zentrax-stats.fish'; complete -C '$1'" | cut -f1 | sort | tr '\n' ' ' |
      sed 's/ $//'
  }
  [ "$(fish_complete 'zentrax-stats s')" = "set show" ] || fail "fish does not complete commands"
  [ "$(fish_complete 'zentrax-stats set game.nes motor_accel.r')" = "motor_accel.red=" ] ||
    fail "fish does not complete stat names"
  [ "$(fish_complete 'zentrax-stats export game.nes --format ')" = "csv json" ] ||
    fail "fish does not complete --format"
fi
bash -n "$dir/zentrax-editor.bash" || fail "the editor's bash completion does not parse"

[ "$failures" -eq 0 ] || exit 1
echo "ok"
