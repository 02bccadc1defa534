#!/usr/bin/env bash
# Installs a build tree into a scratch prefix and checks what lands there.
#
# Usage: check-install.sh CMAKE BUILD_DIR ROOT BINDIR DATADIR MANDIR with-gui|without-gui
# BINDIR, DATADIR and MANDIR are the install directories relative to the
# prefix. Every problem is reported; the exit status is 1 if there was any.
set -uo pipefail

cmake=$1 build=$2 root=$3 bindir=$4 datadir=$5 mandir=$6 gui=$7
id=io.github.mero3k.Mero3K
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
need() { command -v "$1" >/dev/null || { echo "FAIL: '$1' is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }; }
need desktop-file-validate
need appstreamcli
need groff
need xmllint

rm -rf "$root"
if ! "$cmake" --install "$build" --prefix "$root" >"$root.log" 2>&1; then
  cat "$root.log" >&2
  echo "FAIL: cmake --install failed" >&2
  exit 1
fi

bin=$root/$bindir
share=$root/$datadir
man1=$root/$mandir/man1

# Programs.
if [ -x "$bin/mero3k-render" ]; then
  "$bin/mero3k-render" --version | grep -q '^mero3k-render [0-9]' || fail "installed mero3k-render --version says nothing"
else
  fail "$bin/mero3k-render is missing or not executable"
fi
if [ -x "$bin/mero3k-sweep" ]; then
  "$bin/mero3k-sweep" --help | grep -q '^Usage: mero3k-sweep' || fail "installed mero3k-sweep --help says nothing"
else
  fail "$bin/mero3k-sweep is missing or not executable"
fi
if [ "$gui" = with-gui ]; then
  [ -x "$bin/mero3k" ] || fail "$bin/mero3k is missing or not executable"
else
  echo "SKIP: the target mero3k does not exist in this tree yet; its installed binary is not checked"
fi

# Desktop entry: valid, and its icon is installed under the name it gives.
desktop=$share/applications/$id.desktop
if [ -f "$desktop" ]; then
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ "$icon" = "$id" ] || fail "Icon=$icon is not the application id $id"
  [ "$exec" = mero3k ] || fail "Exec starts '$exec', not the program mero3k"
  svg=$share/icons/hicolor/scalable/apps/$icon.svg
  if [ -f "$svg" ]; then
    xmllint --noout "$svg" || fail "$svg is no well-formed SVG"
  else
    fail "icon $svg named by the desktop entry is missing"
  fi
else
  fail "$desktop is missing"
fi

# AppStream metadata: valid, and it launches the installed desktop entry.
metainfo=$share/metainfo/$id.metainfo.xml
if [ -f "$metainfo" ]; then
  out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
  launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
  [ -f "$share/applications/$launchable" ] || fail "metainfo launches '$launchable', which is not installed"
  for binary in mero3k mero3k-render; do
    grep -q "<binary>$binary</binary>" "$metainfo" || fail "metainfo does not provide the binary $binary"
  done
else
  fail "$metainfo is missing"
fi

# Manual pages: present and formatted without a single warning.
for page in mero3k.1 mero3k-render.1 mero3k-sweep.1; do
  if [ -f "$man1/$page" ]; then
    warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$man1/$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
    text=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou "$man1/$page" 2>/dev/null)
    grep -q 'SYNOPSIS' <<<"$text" || fail "$page has no SYNOPSIS when formatted"
  else
    fail "manual page $man1/$page is missing"
  fi
done

# Handbook: every page the program and its dialogs open, with the anchors
# the dialogs' Help buttons ask for, and links to examples that resolve in
# the installed tree.
docs=$share/mero3k/docs/en
for page in index firstroom manual examples model view simulation fileformat; do
  [ -f "$docs/$page.html" ] || fail "handbook page $docs/$page.html is missing"
done
for anchor in model.html#ss1 model.html#ss2 model.html#ss3 model.html#ss4 model.html#ss5 \
              view.html#ss1 view.html#ss2 view.html#ss3 \
              simulation.html#ss1 simulation.html#ss2 simulation.html#ss3; do
  file=${anchor%%#*} name=${anchor#*#}
  [ -f "$docs/$file" ] && ! grep -q "<a name=\"$name\"></a>" "$docs/$file" \
    && fail "handbook anchor $anchor is missing"
done
if [ -d "$docs" ]; then
  while read -r link; do
    [ -e "$docs/$link" ] || fail "handbook link $link does not resolve in the installed tree"
  done < <(grep -oh 'href="\.\./[^"#]*' "$docs"/*.html | sed 's/^href="//' | sort -u)
fi

# Examples: installed, and the installed renderer runs one from the
# installed data directory, where its relative wave-file name resolves.
examples=$share/mero3k/examples
for file in README.md first-room.m3k rectangle-stereo.m3k circular-membrane.m3k triangle.m3k wave-file.m3k pluck.wav; do
  [ -f "$examples/$file" ] || fail "example $examples/$file is missing"
done
if [ -x "$bin/mero3k-render" ] && [ -f "$examples/wave-file.m3k" ]; then
  if (cd "$share/mero3k" && "$bin/mero3k-render" --quiet --threads 1 --frames 200 examples/wave-file.m3k); then
    [ -s "$share/mero3k/wave-file-out.wav" ] || fail "the installed example run wrote no sound file"
  else
    fail "the installed renderer could not run the installed wave-file example"
  fi
fi

if [ "$status" -eq 0 ]; then
  rm -rf "$root" "$root.log"
  echo "install tree complete"
fi
exit "$status"
