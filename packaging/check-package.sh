#!/usr/bin/env bash
# check-package.sh BUILD_DIR: builds the Debian package from a built folder,
# has lintian check it, installs it with apt as a user would, checks what it
# put on the machine (the programs, the menu entry, the AppStream data, the
# icons, the manual pages) and that its menu entry starts the program, then
# removes it again.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
fail() { echo "check-package: FAIL: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' basestation 2>/dev/null | grep -q "install ok installed"; }

[ "$(id -u)" -eq 0 ] || fail "installing the package needs root (CI runs ./dev test as root)"
# Removing the package at the end must not take away one the machine had.
! installed || fail "basestation is installed already; remove it first (apt-get remove basestation)"

deb=$("$here/build-package.sh" "$1")
echo "check-package: $deb"
# Debian's own checks of a package: no error and no warning. What remains
# (informational and pedantic tags) is shown for the log.
report=$(lintian -E -I --pedantic --fail-on error,warning "$deb") || fail "lintian: $report"
echo "check-package: lintian -E -I --pedantic: ${report:-nothing to report}"
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
# What the programs link, and the platform plugin Qt loads at run time.
for package in libqt6widgets6 libqt6network6 libqt6core5compat6 libsdl2-2.0-0 libxcb1 libxcb-present0 qt6-qpa-plugins; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "the package does not depend on $package (Depends: $depends)"
done
programs=(basestation basestation-msg basestation-sim)

cleanup() {
  if installed; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -q basestation >/dev/null || echo "check-package: could not remove basestation" >&2
  fi
}
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" || fail "apt-get install $deb failed"
installed || fail "apt-get install ran, but dpkg does not list basestation as installed"

# Each program runs from where the package put it, and is the packaged version.
for program in "${programs[@]}"; do
  got=$("/usr/bin/$program" --version) || fail "/usr/bin/$program --version failed"
  [ "$got" = "$program ${version%-*}" ] || fail "/usr/bin/$program --version printed '$got', expected '$program ${version%-*}'"
done

entry=/usr/share/applications/basestation.desktop
[ -f "$entry" ] || fail "no menu entry at $entry"
# Hints count too: the entry should be clean for every menu.
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate rejects $entry: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"

# The AppStream data, where software centres look for it, names the entry.
mapfile -t metainfo < <(dpkg -L basestation | grep '^/usr/share/metainfo/.*\.metainfo\.xml$')
[ ${#metainfo[@]} -eq 1 ] || fail "expected one AppStream file in /usr/share/metainfo, found ${#metainfo[@]}"
report=$(appstreamcli validate --no-net --pedantic --strict "${metainfo[0]}" 2>&1) || fail "appstreamcli: $report"
grep -q "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" "${metainfo[0]}" \
  || fail "${metainfo[0]} does not launch $(basename "$entry")"

icon=$(sed -n 's/^Icon=//p' "$entry")
[ -n "$icon" ] || fail "$entry names no icon"
for size in 48 128; do
  file=/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$file" ] || fail "no $size px icon at $file"
  # Square, with an alpha channel, the corner (the picture's black
  # background) transparent and the middle (the base) opaque.
  got=$(identify -format '%w %h %A %[pixel:p{0,0}] %[pixel:p{'$((size / 2))','$((size / 2))'}]' "$file")
  [[ "$got" =~ ^$size\ $size\ True\ srgba\(0,0,0,0\)\ srgba\([0-9]+,[0-9]+,[0-9]+,1\)$ ]] \
    || fail "$file is not a ${size}x$size icon with a transparent background: '$got'"
done

# Each manual page is found by man, renders without a warning, and has an
# entry for every option the program's --help lists.
for program in "${programs[@]}"; do
  page=$(man -w "$program" 2>/dev/null) || fail "man finds no page for $program (is /usr/share/man excluded in /etc/dpkg/dpkg.cfg.d?)"
  [ "$page" = "/usr/share/man/man1/$program.1.gz" ] || fail "man -w $program gives $page, not the packaged page"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
  text=$(MANWIDTH=80 man -l "$page")
  for option in $("/usr/bin/$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    grep -Eq "^ {7}(-[a-zA-Z], )?$option( |$)" <<<"$text" || fail "$page has no entry for $option"
  done
done

# Start it as the menu would: the entry's Exec line, looked up on PATH.
read -ra command <<<"$(sed -n 's/^Exec=//p' "$entry")"
[ ${#command[@]} -gt 0 ] || fail "$entry has no Exec line"
resolved=$(command -v "${command[0]}") || fail "the entry's program ${command[0]} is not on PATH"
[ "$resolved" = /usr/bin/basestation ] || fail "the entry's program ${command[0]} resolves to $resolved, not /usr/bin/basestation"
listen_port=$(shuf -i 20000-60000 -n 1)
while (exec 3<>"/dev/tcp/127.0.0.1/$listen_port") 2>/dev/null; do
  listen_port=$(shuf -i 20000-60000 -n 1)
done
"$root/tests/support/with-xvfb.sh" "$here/start-from-menu.sh" "démarrage, activation — aucun port — Station de commande de la base" \
  "${command[@]}" --port none --listen-port "$listen_port"

echo "check-package: installed size $(dpkg-query -W -f='${Installed-Size}' basestation) KiB"
echo "check-package: OK"
