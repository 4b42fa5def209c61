#!/usr/bin/env bash
# The made shell files work: the bash, zsh and fish completions complete commands, stat names
# after set ROM (with no escapes), an option's words and any file name (spaces, quotes,
# non-ASCII); the man pages name every command, stat and exit status, have the sections a
# packager expects, pass man --warnings, fit 80 columns and never break a stat name.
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
# Completes the last word of the given command line; the candidates, sorted, joined by "|".
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zentrax_stats
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' '|' | sed 's/|$//'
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
# The shells keep their history and settings in a home of the test's own.
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
export XDG_STATE_HOME="$work/home/state" XDG_CACHE_HOME="$work/home/cache" HISTFILE=/dev/null
cd "$work" || exit 1
touch game.nes gear.json "my game.nes" "it's.nes" "été.nes"

expect "set|show" zentrax-stats s
expect "" zentrax-stats sx
expect "--version" zentrax-stats --vers
expect "motor_accel.red=" zentrax-stats set game.nes motor_accel.r
expect "top_speed.car1.mega=" zentrax-stats set game.nes base_top_speed=1 top_speed.car1.me
expect "top_speed.car1.mega=" zentrax-stats set --ips out.ips game.nes top_speed.car1.me
expect "game.nes" zentrax-stats set ga
expect "csv|json" zentrax-stats export game.nes --format ""
expect "gear.json" zentrax-stats import game.nes ge
expect "--json" zentrax-stats info game.nes --js
expect "my game.nes" zentrax-stats show my
expect "my game.nes" zentrax-stats show "'my"
expect "my game.nes" zentrax-stats show 'my\ g'
expect "it's.nes" zentrax-stats diff game.nes it
expect "été.nes" zentrax-stats export ét
expect "my game.nes" zentrax-stats export game.nes -o my

# The man pages: every command of the help, every stat, every exit status, the sections.
page=$(sed 's/\\-/-/g' "$dir/zentrax-stats.1")
for command in $("$stats" --help | sed -n '/^Commands:/,/^$/p' | awk '/^  [a-z]/ {print $1}'); do
  grep -q "^\.SS $command\$" <<<"$page" || fail "the man page has no section for $command"
done
"$make_rom" "$work/rom.nes" >/dev/null
names=$("$stats" show "$work/rom.nes" --json | sed -n 's/^ *"\([^"]*\)".*/\1/p')
[ "$(wc -l <<<"$names")" -eq 60 ] || fail "show --json did not list 60 names: $names"
for status in 0 1 2 3 4 5 6 7 8 9; do
  grep -q "\b$status [a-z]" <<<"$page" || fail "the man page does not tell exit status $status"
done
grep -q "^zentrax\\\\-editor" "$dir/zentrax-editor.1" || fail "the editor's man page does not name it"
for program in zentrax-stats zentrax-editor; do
  source=$dir/$program.1
  grep -qE '^\.TH [^ ]+ 1 [0-9]{4}-[0-9]{2}-[0-9]{2} ' "$source" || fail "$program.1 is not dated"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qE "^\.SH \"?$section\"?\$" "$source" || fail "$program.1 has no $section section"
  done
  warnings=$(MANWIDTH=80 man --warnings -l "$source" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings on $program.1: $warnings"
  MANWIDTH=80 man -l "$source" 2>/dev/null | col -b >"$work/$program.txt"
  wide=$(awk 'length > 80' "$work/$program.txt")
  [ -z "$wide" ] || fail "$program.1 runs past 80 columns: $wide"
done
# Copied from the page, every stat name still works: none is hyphenated or broken.
for name in $names; do
  grep -qF -- "$name" "$work/zentrax-stats.txt" || fail "the man page does not show $name whole"
done
grep -q -- '--changed-from' "$work/zentrax-stats.txt" || fail "the man page breaks --changed-from"

# The line an interactive bash makes of a line and a tab, as a user sees it: a stat name gets no
# backslash before its "=", a file name with a space gets one before the space.
if command -v python3 >/dev/null; then
  bash_complete() {
    python3 - "$dir/zentrax-stats.bash" "$1" <<'PYTHON'
import os, pty, select, sys, time
pid, fd = pty.fork()
if pid == 0:
    os.execvp("bash", ["bash", "--norc", "--noprofile", "-i"])
def read(seconds):
    out, end = b"", time.time() + seconds
    while time.time() < end:
        if select.select([fd], [], [], 0.05)[0]:
            try:
                out += os.read(fd, 4096)
            except OSError:
                break
    return out.decode(errors="replace")
os.write(fd, ("PS1='$ '; source '%s'\n" % sys.argv[1]).encode())
read(1)
# The tab, then Ctrl-A and Ctrl-E to print the line the completion left between brackets.
os.write(fd, sys.argv[2].encode() + b"\t")
time.sleep(0.5)
os.write(fd, b'\x01echo "[\x05]"\n')
lines = [l for l in read(1).splitlines() if l.startswith("[")]
print(lines[-1][1:-1] if lines else "")
os.write(fd, b"exit\n")
PYTHON
  }
  bash_expect() {
    local got
    got=$(bash_complete "$1")
    [ "$got" = "$2" ] || fail "interactive bash completing '$1': got '$got', expected '$2'"
  }
  bash_expect 'zentrax-stats set game.nes motor_accel.r' 'zentrax-stats set game.nes motor_accel.red='
  bash_expect 'zentrax-stats show my' 'zentrax-stats show my\ game.nes '
fi

if command -v zsh >/dev/null; then
  for f in "$dir"/_zentrax-*; do zsh -n "$f" || fail "$f does not parse in zsh"; done
  # The command line zsh makes of a line and a tab, typed into an interactive zsh on a pty.
  zsh_complete() {
    rm -f "$work/zsh-line"
    # shellcheck disable=SC2016
    zsh -f -c '
      zmodload zsh/zpty
      zpty z zsh -f -i
      zpty -w z "fpath=($1 \$fpath); autoload -U compinit; compinit -u -D"
      zpty -w z "dump() { zle complete-word; print -r -- \"\$BUFFER\" >$2; }; zle -N dump; bindkey ^X dump"
      zpty -w -n z "$3"$'"'"'\C-x'"'"'
      for i in {1..100}; do [[ -s $2 ]] && break; sleep 0.1; done
      zpty -d z' zsh_complete "$dir" "$work/zsh-line" "$1"
    cat "$work/zsh-line" 2>/dev/null
  }
  zsh_expect() {
    local got
    got=$(zsh_complete "$1")
    [ "$got" = "$2" ] || fail "zsh completing '$1': got '$got', expected '$2'"
  }
  zsh_expect 'zentrax-stats sh' 'zentrax-stats show '
  zsh_expect 'zentrax-stats show my' 'zentrax-stats show my\ game.nes '
  zsh_expect 'zentrax-stats show it' "zentrax-stats show it\\'s.nes "
  zsh_expect 'zentrax-stats show ét' 'zentrax-stats show été.nes '
  zsh_expect 'zentrax-stats set game.nes motor_accel.r' 'zentrax-stats set game.nes motor_accel.red='
fi
if command -v fish >/dev/null; then
  for f in "$dir"/*.fish; do fish -n "$f" || fail "$f does not parse in fish"; done
  fish_complete() {
    fish -c "source '$dir/zentrax-stats.fish'; complete -C '$1'" | cut -f1 | sort | tr '\n' '|' |
      sed 's/|$//'
  }
  [ "$(fish_complete 'zentrax-stats s')" = "set|show" ] || fail "fish does not complete commands"
  [ "$(fish_complete 'zentrax-stats set game.nes motor_accel.r')" = "motor_accel.red=" ] ||
    fail "fish does not complete stat names"
  [ "$(fish_complete 'zentrax-stats export game.nes --format ')" = "csv|json" ] ||
    fail "fish does not complete --format"
  [ "$(fish_complete 'zentrax-stats show my')" = "my game.nes" ] ||
    fail "fish does not complete a name with a space"
  [ "$(fish_complete 'zentrax-stats show ét')" = "été.nes" ] ||
    fail "fish does not complete a non-ASCII name"
fi
bash -n "$dir/zentrax-editor.bash" || fail "the editor's bash completion does not parse"

[ "$failures" -eq 0 ] || exit 1
echo "ok"
