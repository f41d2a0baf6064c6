#!/usr/bin/env bash
# The install and the Debian package carry the whole production line: `cmake --install` into a
# temporary DESTDIR and the package cpack builds (unpacked as dpkg unpacks it) each hold every program,
# its manual page and the plug-in; each program runs from where it was installed and answers --help,
# and `man PROGRAM` shows its page.
#   package_test.sh BUILD_DIR CMAKE CPACK
# Exit 77 (skipped) when a tool the check needs is missing.
set -euo pipefail
build=$1
cmake=$2
cpack=$3
programs=(velmora-host velmora-image velmora-provision velmora-stb-sim)

for tool in "$cmake" "$cpack" gzip dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

# Generous for a busy machine; a program's --help takes a fraction of a second.
help_limit_seconds=30
package_limit_seconds=500

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# Each program, its page and the plug-in under ROOT/usr, as LABEL installed them.
check_tree() {
  local root=$1 label=$2 program out page
  for program in "${programs[@]}"; do
    if [ ! -x "$root/usr/bin/$program" ]; then
      fail "$label: bin/$program is missing"
      continue
    fi
    if ! out=$(QT_QPA_PLATFORM=offscreen timeout $help_limit_seconds "$root/usr/bin/$program" --help 2>&1); then
      fail "$label: $program --help failed: $out"
    elif ! grep -q -- "--" <<<"$out"; then
      fail "$label: $program --help names no option: $out"
    fi
    page=$root/usr/share/man/man1/$program.1.gz
    if [ ! -f "$page" ]; then
      fail "$label: share/man/man1/$program.1.gz is missing"
      continue
    fi
    gzip -t "$page" || fail "$label: the manual page of $program is no gzip file"
    if command -v man >/dev/null; then
      if ! out=$(MANPATH=$root/usr/share/man MANWIDTH=100 man "$program" 2>&1 | sed 's/.\x08//g'); then
        fail "$label: man $program failed: $out"
      fi
      grep -q "^NAME" <<<"$out" || fail "$label: man $program shows no NAME: $out"
      grep -q -- "--help" <<<"$out" || fail "$label: man $program shows no options: $out"
      echo "$label: bin/$program --help, man $program"
    else
      echo "$label: bin/$program --help, $program.1.gz (man is not installed: the page is not shown)"
    fi
  done
  [ -f "$root/usr/lib/velmora/plugins/libvelmora.so" ] || fail "$label: the plug-in is missing"
}

echo "== cmake --install"
if DESTDIR=$work/install "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  check_tree "$work/install" "cmake --install"
else
  fail "cmake --install failed: $(cat "$work/install.log")"
fi

echo "== cpack -G DEB"
if timeout $package_limit_seconds "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" \
  >"$work/cpack.log" 2>&1; then
  debs=("$work"/package/*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "cpack made no single .deb: $(ls "$work/package")"
  else
    dpkg-deb -x "${debs[0]}" "$work/unpacked"
    check_tree "$work/unpacked" "the package"
    description=$(dpkg-deb -f "${debs[0]}" Description)
    for program in "${programs[@]}"; do
      grep -q "$program" <<<"$description" || fail "the package's description does not name $program"
    done
  fi
else
  fail "cpack failed: $(cat "$work/cpack.log")"
fi
exit $failed
