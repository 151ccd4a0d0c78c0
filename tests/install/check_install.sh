#!/bin/sh
# Installs a build tree into a temporary prefix and uses it as a host outside the project
# would: a tiny host is built against the installed package with pkg-config and with CMake's
# find_package, loads the installed module and converts a file; the installed wpgconv finds
# the installed module, and the manual page is there.
#   check_install.sh BUILD_DIR HOST_SOURCE_DIR
set -eu
build=$1
host_source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/wpg-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() {
  echo "check_install: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
pc=$(find "$prefix" -name vs_wpg.pc)
[ -n "$pc" ] || fail "no vs_wpg.pc installed"
libdir=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --variable=libdir vs_wpg)
filter=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --variable=filter vs_wpg)
[ -f "$filter" ] || fail "the module is not at $filter"
filter2=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --variable=filter2 vs_wpg)
[ -f "$filter2" ] || fail "the WPG 2 module is not at $filter2"
[ "$(dirname "$filter2")" = "$(dirname "$filter")" ] || fail "the modules are not side by side"
for lib in libvs_hostutil libvs_hostcore; do
  [ -f "$libdir/$lib.so.1" ] || fail "$lib.so.1 is not in $libdir"
  soname=$(readelf -d "$libdir/$lib.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "$lib.so.1" ] || fail "$lib.so has soname '$soname'"
done
for header in vs_filter.h vs_host.h vs_payloads.h vs_so.h vs_types.h vs_host_control.h; do
  [ -f "$prefix/include/vs/$header" ] || fail "vs/$header is not installed"
done
[ -f "$prefix/share/man/man1/wpgconv.1" ] || fail "no manual page"
# Where shared-mime-info looks for package files.
grep -q 'type="application/x-wpg"' "$prefix/share/mime/packages/libvs_wpg.xml" ||
  fail "no file type in share/mime/packages"

grep -q -- 'skip\\-existing' "$prefix/share/man/man1/wpgconv.1" || fail "the manual page lacks options"

# The installed program loads the installed module.
"$prefix/bin/wpgconv" --version | grep -q "$filter: TARN_VER=" || fail "wpgconv --version: $("$prefix/bin/wpgconv" --version)"
"$prefix/bin/wpgconv" showcase "$work/showcase.wpg"
"$prefix/bin/wpgconv" convert "$work/showcase.wpg" "$work/showcase.svg"
grep -q '<svg' "$work/showcase.svg" || fail "the installed wpgconv wrote no SVG"

# The thumbnailer entry, where file managers look for it, runs the installed program as they
# run it: %i, %o and %s replaced.
entry=$prefix/share/thumbnailers/wpgconv.thumbnailer
grep -qx 'MimeType=application/x-wpg;' "$entry" || fail "no thumbnailer entry for application/x-wpg"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
case $exec_line in "$prefix/bin/wpgconv "*) ;; *) fail "the thumbnailer runs '$exec_line'" ;; esac
sh -c "$(echo "$exec_line" | sed "s|%i|'$work/showcase.wpg'|; s|%o|'$work/thumbnail.png'|; s|%s|128|")"
set -- $(od -An -tu1 -j16 -N8 "$work/thumbnail.png")
[ "$(($3 * 256 + $4)) x $(($7 * 256 + $8))" = "128 x 96" ] || fail "the thumbnail is not 128 x 96"

# The prefix as a data directory of the desktop: its file type names the showcase by content.
if command -v update-mime-database >/dev/null 2>&1 && command -v mimetype >/dev/null 2>&1; then
  update-mime-database "$prefix/share/mime" 2>/dev/null
  cp "$work/showcase.wpg" "$work/showcase"
  type=$(XDG_DATA_HOME=$work/none XDG_DATA_DIRS=$prefix/share:/usr/share mimetype -b "$work/showcase")
  [ "$type" = application/x-wpg ] || fail "the installed file type: the showcase is '$type'"
fi

# The tiny host, its sources copied outside the project.
cp -r "$host_source" "$work/host"
cc -Wall -Werror "$work/host/wpg_list.c" -o "$work/wpg_list_pc" \
  -DWPG_FILTER="\"$filter\"" $(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs vs_wpg) \
  -ldl -Wl,-rpath,"$libdir"
cmake -S "$work/host" -B "$work/host-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=Release >"$work/cmake.log" || { cat "$work/cmake.log" >&2; fail "find_package failed"; }
cmake --build "$work/host-build" >"$work/build.log" || { cat "$work/build.log" >&2; fail "the CMake host did not build"; }
for host in "$work/wpg_list_pc" "$work/host-build/wpg_list"; do
  "$host" "$work/showcase.wpg" "$work/list.txt" || fail "$host failed"
  head -n 1 "$work/list.txt" | grep -qx 'drawing 4800 x 3600' || fail "$host: $(head -n 1 "$work/list.txt")"
  [ "$(grep -c '^item 777 ' "$work/list.txt")" -ge 2 ] || fail "$host listed no rectangles"
done
echo "installed into $prefix: the module, host libraries, headers, pkg-config and CMake package, manual page, file type, thumbnailer; both hosts converted the showcase"
