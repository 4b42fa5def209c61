#!/usr/bin/env bash
# Builds the Windows ZIP with cpack from a built windows tree, unpacks it and runs the packaged
# zentrax-stats.exe --help under Wine; checks that the files listed (the README, the licence)
# come with it.
# Usage: zip_check.sh BUILD_DIR/CPackConfig.cmake "FILE..." WINE_RUN [PREFIX]
set -euo pipefail
config=$1
files=$2
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

if ! cpack --config "$config" -G ZIP -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack could not build the package"
fi
zips=("$work"/out/*.zip)
[ -f "${zips[0]}" ] || fail "cpack made no .zip"
echo "package: $(basename "${zips[0]}")"
mkdir "$work/root"
(cd "$work/root" && cmake -E tar xf "${zips[0]}")
top=("$work"/root/*)
[ -d "${top[0]}" ] || fail "the ZIP holds no folder"
for file in zentrax-stats.exe $files; do
  [ -f "${top[0]}/$file" ] || fail "$file is missing from the ZIP"
done
# The README is for Windows: CRLF on every line, and no picture it would link to.
if [ -f "${top[0]}/README.txt" ]; then
  lf=$(grep -c -v $'\r$' "${top[0]}/README.txt" || true)
  [ "$lf" -eq 0 ] || fail "README.txt has $lf lines without CRLF"
  ! grep -q '\.png' "${top[0]}/README.txt" || fail "README.txt names a picture not in the ZIP"
fi
# The editor's version information carries its copyright line.
if [ -f "${top[0]}/zentrax-editor.exe" ]; then
  strings -el "${top[0]}/zentrax-editor.exe" | grep -q '^Copyright ' ||
    fail "zentrax-editor.exe has no copyright line in its version information"
fi
"$@" "${top[0]}/zentrax-stats.exe" --help >"$work/help" 2>&1 ||
  fail "zentrax-stats.exe --help exited with $?: $(cat "$work/help")"
grep -q 'zentrax-stats' "$work/help" || fail "zentrax-stats.exe --help does not name the program"
echo "ok"
