#!/bin/sh
# The file type of WPG drawings as desktop tools see it: the package file is installed into a
# data directory of its own beside the system's, update-mime-database builds the database, and
# shared-mime-info's tools (mimetype, which xdg-mime runs outside a desktop, and gio) name the
# type of WPG 1 and WPG 2 drawings whatever their names, and still take a WordPerfect document
# for a document. With a wpgconv program, the showcase drawings of both versions, built with the
# project's builders, are among the drawings. Exits 77 (skipped) when the tools or the system's
# database are missing.
#   check_mime.sh PACKAGE_FILE [WPGCONV]
set -eu
package=$1
wpgconv=${2:-}
for tool in update-mime-database mimetype; do
  command -v "$tool" >/dev/null 2>&1 || { echo "check_mime: no $tool, skipped"; exit 77; }
done
[ -f /usr/share/mime/packages/freedesktop.org.xml ] || { echo "check_mime: no system database, skipped"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/wpg-mime-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check_mime: $*" >&2
  exit 1
}
files=$work/files
mkdir -p "$files" "$work/bare/mime/packages" "$work/data/mime/packages"

# The 16-byte header of a WPG 1 file and its end record; the 26-byte prefix of a WPG 2 file;
# WordPerfect documents (file type 10) of version 5.1 and 6.0 (major version 2, as a WPG 2
# file's), each holding a line of text; a graphic's header of a version that is neither.
wpg1='\377WPC\020\000\000\000\001\026\001\000\000\000\000\000\020\000'
wpg2='\377WPC\032\000\000\000\001\026\002\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000'
letter5='\377WPC\020\000\000\000\001\012\000\001\000\000\000\000Dear reader\n'
letter6='\377WPC\036\000\000\000\001\012\002\000\000\000\020\000\002\000\000\000\000\000\000\000\000\000\000\000\000\000Dear reader'
version3='\377WPC\020\000\000\000\001\026\003\000\000\000\000\000\020\000'
for name in drawing drawing.doc; do printf "$wpg1" >"$files/$name"; done
for name in drawing2 drawing2.doc; do printf "$wpg2" >"$files/$name"; done
printf "$letter5" >"$files/letter5"
printf "$letter6" >"$files/letter6"
printf "$version3" >"$files/version3"
drawings="drawing drawing.doc drawing2 drawing2.doc"
if [ -n "$wpgconv" ]; then
  for name in showcase showcase.doc; do "$wpgconv" showcase "$files/$name"; done
  for name in showcase2 showcase2.doc; do "$wpgconv" showcase --wpg2 "$files/$name"; done
  [ "$(od -An -tu1 -j10 -N1 "$files/showcase2" | tr -d ' ')" = 2 ] || fail "showcase2 is not a WPG 2 file"
  drawings="$drawings showcase showcase.doc showcase2 showcase2.doc"
fi
if command -v wpd2text >/dev/null 2>&1; then
  for file in letter5 letter6; do
    wpd2text "$files/$file" | grep -q Dear || fail "wpd2text does not read $file"
  done
fi

# Types in a data directory of `data` beside the system's, by `tool` (mimetype or gio).
type_of() {
  data=$1
  tool=$2
  file=$3
  if [ "$tool" = gio ]; then
    XDG_DATA_HOME=$data XDG_DATA_DIRS=/usr/share gio info -a standard::content-type "$file" |
      sed -n 's/^ *standard::content-type: //p'
  else
    XDG_DATA_HOME=$data XDG_DATA_DIRS=/usr/share mimetype -L -b "$file"
  fi
}
expect() {
  tool=$1
  file=$2
  want=$3
  got=$(type_of "$work/data" "$tool" "$files/$file")
  [ "$got" = "$want" ] || fail "$tool: $file is '$got', not $want"
}

# Without the package, a drawing passes for a WordPerfect document: the test can tell.
update-mime-database "$work/bare/mime" 2>/dev/null
got=$(type_of "$work/bare" mimetype "$files/drawing")
[ "$got" = application/vnd.wordperfect ] || fail "without the package the drawing is '$got'"

cp "$package" "$work/data/mime/packages/"
update-mime-database "$work/data/mime" 2>/dev/null
for file in $drawings; do expect mimetype "$file" application/x-wpg; done
for file in letter5 letter6 version3; do expect mimetype "$file" application/vnd.wordperfect; done
# gio takes a name that matches one pattern at its word, so only names without one are its to
# sniff.
if command -v gio >/dev/null 2>&1; then
  for file in $drawings; do
    case $file in *.doc) ;; *) expect gio "$file" application/x-wpg ;; esac
  done
  for file in letter5 letter6; do expect gio "$file" application/vnd.wordperfect; done
fi

# Every real WPG file, by its content alone.
if [ -n "${WPG_CORPUS_DIR:-}" ]; then
  mkdir -p "$work/corpus"
  for f in "$WPG_CORPUS_DIR"/*.wpg; do ln -s "$f" "$work/corpus/$(basename "$f" .wpg)"; done
  (cd "$work/corpus" && XDG_DATA_HOME=$work/data XDG_DATA_DIRS=/usr/share mimetype -L *) >"$work/corpus.txt"
  others=$(grep -v ':  *application/x-wpg$' "$work/corpus.txt" || true)
  [ -z "$others" ] || fail "corpus files of another type: $others"
  [ "$(wc -l <"$work/corpus.txt")" -eq "$(ls "$work/corpus" | wc -l)" ] || fail "mimetype left out corpus files"
  # Both versions are among them.
  for major in 1 2; do
    found=no
    for f in "$WPG_CORPUS_DIR"/*.wpg; do
      [ "$(od -An -tu1 -j10 -N1 "$f" | tr -d ' ')" = "$major" ] && { found=yes; break; }
    done
    [ "$found" = yes ] || fail "no corpus file of WPG $major"
  done
fi
echo "check_mime: WPG 1 and WPG 2 drawings are application/x-wpg by their content; a WordPerfect document is not"
