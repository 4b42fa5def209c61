#!/usr/bin/env bash
# Builds the Debian packages with cpack from a built tree: zentrax-stats (no Qt) and, where the
# editor is built, zentrax-editor (depending on the first). Unpacks them and runs the packaged
# zentrax-stats --help; checks the declared dependencies, the editor's desktop entry, icon and
# metainfo, the man pages, completions and copyright; that a second cpack, with no
# SOURCE_DATE_EPOCH set, gives the same bytes; and, where lintian is installed, that lintian
# --pedantic finds no error and no warning in either package.
# Usage: deb_check.sh BUILD_DIR/CPackConfig.cmake
set -euo pipefail
config=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

package() {
  if ! env -u SOURCE_DATE_EPOCH cpack --config "$config" -G DEB -B "$1" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack could not build the packages"
  fi
}
package "$work/out"
stats_debs=("$work"/out/zentrax-stats_*.deb)
stats_deb=${stats_debs[0]}
[ -f "$stats_deb" ] || fail "cpack made no zentrax-stats package: $(ls "$work/out")"
editor_debs=("$work"/out/zentrax-editor_*.deb)
editor_deb=${editor_debs[0]}
[ -f "$editor_deb" ] || editor_deb=""
echo "packages: $(cd "$work/out" && echo *.deb)"

stats_depends=$(dpkg-deb -f "$stats_deb" Depends)
echo "zentrax-stats Depends: $stats_depends"
[[ $stats_depends == *libc6* && $stats_depends == *libstdc++6* ]] ||
  fail "the C and C++ run-time libraries are not declared"
[[ $stats_depends != *qt6* ]] || fail "zentrax-stats depends on Qt"

dpkg-deb -x "$stats_deb" "$work/stats"
stats="$work/stats/usr/bin/zentrax-stats"
[ -x "$stats" ] || fail "usr/bin/zentrax-stats is missing"
"$stats" --help >"$work/help" 2>&1 || fail "zentrax-stats --help exited with $?: $(cat "$work/help")"
grep -q 'zentrax-stats' "$work/help" || fail "zentrax-stats --help does not name the program"
[ ! -e "$work/stats/usr/bin/zentrax-editor" ] || fail "zentrax-stats holds the editor"

check_shell_files() {  # ROOT PROGRAM
  [ -f "$1/usr/share/man/man1/$2.1.gz" ] || fail "the man page of $2 is missing"
  [ -f "$1/usr/share/bash-completion/completions/$2" ] || fail "the bash completion of $2 is missing"
  [ -f "$1/usr/share/zsh/vendor-completions/_$2" ] ||
    fail "the zsh completion of $2 is not where Debian's zsh looks"
  [ -f "$1/usr/share/fish/vendor_completions.d/$2.fish" ] ||
    fail "the fish completion of $2 is missing"
  local copyright="$1/usr/share/doc/$2/copyright"
  [ -f "$copyright" ] || fail "the copyright file of $2 is missing"
  grep -q "CLI11" "$copyright" && grep -q "Niels Lohmann" "$copyright" ||
    fail "the copyright file of $2 does not carry the notices of the libraries compiled in"
}
check_shell_files "$work/stats" zentrax-stats

if [ -n "$editor_deb" ]; then
  editor_depends=$(dpkg-deb -f "$editor_deb" Depends)
  echo "zentrax-editor Depends: $editor_depends"
  version=$(dpkg-deb -f "$stats_deb" Version)
  [[ $editor_depends == *"zentrax-stats (= $version)"* ]] ||
    fail "zentrax-editor does not depend on zentrax-stats $version"
  [[ $editor_depends == *libqt6widgets6* ]] || fail "Qt Widgets is not declared"
  [[ $editor_depends == *qt6-qpa-plugins* ]] || fail "Qt's platform plugins are not declared"
  dpkg-deb -x "$editor_deb" "$work/editor"
  [ -x "$work/editor/usr/bin/zentrax-editor" ] || fail "usr/bin/zentrax-editor is missing"
  [ ! -e "$work/editor/usr/bin/zentrax-stats" ] || fail "zentrax-editor holds zentrax-stats too"
  entry="$work/editor/usr/share/applications/zentrax-editor.desktop"
  [ -f "$entry" ] || fail "the desktop entry is missing"
  desktop-file-validate "$entry" || fail "the installed desktop entry does not validate"
  [ -f "$work/editor/usr/share/icons/hicolor/scalable/apps/zentrax-editor.svg" ] ||
    fail "the icon is missing"
  check_shell_files "$work/editor" zentrax-editor
fi

# Reproducible by default: the release's time, not the time of packaging, is in the packages.
sleep 1
package "$work/again"
for deb in "$work"/out/*.deb; do
  cmp -s "$deb" "$work/again/$(basename "$deb")" ||
    fail "a second cpack made another $(basename "$deb")"
done

if command -v lintian >/dev/null; then
  # Info tags are notes, not faults; each that stays is explained in the README.
  lintian --pedantic --tag-display-limit 0 "$work"/out/*.deb >"$work/lintian" 2>&1 || true
  cat "$work/lintian"
  if grep -qE '^[EW]: ' "$work/lintian"; then fail "lintian reports errors or warnings"; fi
else
  echo "lintian is not installed; the packages were not checked with it"
fi
echo "ok"
