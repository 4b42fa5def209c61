# Sourced by the end-to-end scripts that run the real zentrax-stats under strace: takes the
# programs from the arguments, skips (77) where strace cannot trace, and gives the script a
# folder of its own, with its state and configuration folders inside.
# Usage from a script: source strace_setup.sh ZENTRAX_STATS MAKE_TEST_ROM
stats=$1
make_rom=$2

command -v strace >/dev/null || { echo "strace is not installed"; exit 77; }
strace -o /dev/null true 2>/dev/null || { echo "ptrace is not allowed here"; exit 77; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_STATE_HOME="$dir/state" XDG_CONFIG_HOME="$dir/config"
rom="$dir/game.nes"
