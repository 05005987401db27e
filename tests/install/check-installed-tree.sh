#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it the way a desktop and a user meet it:
# the entry and the metainfo validate, card files resolve to their types, both programs answer
# --version without a display, the manual pages render clean and the completions complete.
#   check-installed-tree.sh BUILD_DIR SOURCE_DIR VERSION
set -uo pipefail

build=$1 src=$2 version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_eq() { [ "$2" = "$3" ] || fail "$1: expected '$3', got '$2'"; }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
share=$prefix/share

out=$(desktop-file-validate "$share/applications/quiddex.desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate says: $out"
out=$(appstreamcli validate --no-net "$share/metainfo/org.quiddex.Quiddex.metainfo.xml" 2>&1) ||
  fail "appstreamcli validate: $out"
[ -s "$share/quiddex/translations/quiddex_de.qm" ] || fail "the German translation is not installed"

# Card files by name and, renamed, by content; other zips and XML stay what they are.
update-mime-database "$share/mime" >/dev/null 2>&1 || fail "update-mime-database"
# As in /usr/share/mime once installed: one database compiled from the system's types and ours,
# so our magic competes with the plain zip's by priority (a reader of several databases may
# take the first that matches).
mimes=$tmp/mime-share
mkdir -p "$mimes/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$share/mime/packages/quiddex.xml" "$mimes/mime/packages/"
update-mime-database "$mimes/mime" >/dev/null 2>&1 || fail "update-mime-database with the system's types"
mkdir -p "$tmp/files/other" "$tmp/empty-home"
cp "$share/quiddex/Sample.qdx" "$tmp/files/cards.qdx"
cp "$share/quiddex/Sample.qdx" "$tmp/files/cards-renamed"
cp "$src/data/sample/Sample.qdxx" "$tmp/files/cards.qdxx"
cp "$src/data/sample/Sample.qdxx" "$tmp/files/cards-xml-renamed"
echo text >"$tmp/files/other/note.txt"
(cd "$tmp/files/other" && 7z a -tzip -bso0 -bsp0 ../plain-zip note.txt) || fail "7z"
mv "$tmp/files/plain-zip.zip" "$tmp/files/plain-zip" 2>/dev/null || true
printf '<?xml version="1.0"?>\n<other version="4"/>\n' >"$tmp/files/other-xml"
mime() {
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    XDG_DATA_HOME="$tmp/empty-home" XDG_DATA_DIRS="$mimes" xdg-mime query filetype "$1" 2>&1
}
while read -r file type; do
  expect_eq "type of $file" "$(mime "$tmp/files/$file")" "$type"
done <<'CASES'
cards.qdx application/x-quiddex
cards-renamed application/x-quiddex
cards.qdxx application/x-quiddex-xml
cards-xml-renamed application/x-quiddex-xml
plain-zip application/zip
other-xml application/xml
CASES
grep -q '^MimeType=.*application/x-quiddex;' "$share/applications/quiddex.desktop" ||
  fail "the desktop entry does not open card files"

# Without any display: a window would fail to start rather than print.
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 20 "$@" 2>&1; }
expect_eq "quiddex --version" "$(nodisplay "$prefix/bin/quiddex" --version)" "Quiddex $version"
expect_eq "quiddex-cli --version" "$(nodisplay "$prefix/bin/quiddex-cli" --version)" "quiddex-cli $version"
help=$(nodisplay "$prefix/bin/quiddex" --help) || fail "quiddex --help failed"
[[ $help == "usage: quiddex [FILE"* ]] || fail "quiddex --help: $help"

# Manual pages: clean under groff's warnings, and the CLI's page names every command.
for page in quiddex quiddex-cli; do
  file=$share/man/man1/$page.1.gz
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done
manual=$(MANWIDTH=80 man -l "$share/man/man1/quiddex-cli.1.gz" 2>/dev/null)
for cmd in $("$prefix/bin/quiddex-cli" --help | sed -n 's/^  \([a-z]\+\) .*/\1/p'); do
  grep -q "^       $cmd " <<<"$manual" || fail "quiddex-cli(1) lacks the command $cmd"
done
grep -q "EXIT STATUS" <<<"$manual" || fail "quiddex-cli(1) has no exit status"

# Completion: commands, option values, card files by extension.
mkdir -p "$tmp/work/sub"
touch "$tmp/work/a.qdx" "$tmp/work/b.qdxx" "$tmp/work/c.txt"
bash_complete() {
  (cd "$tmp/work" && bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1));
     _quiddex_cli; printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ \
    "$share/bash-completion/completions/quiddex-cli" "$@")
}
fish_complete() {
  (cd "$tmp/work" && fish --no-config -c "source $share/fish/vendor_completions.d/quiddex-cli.fish;
     complete -C '$1'" | cut -f1 | sort | tr '\n' ' ')
}
while IFS='|' read -r line want; do
  read -ra words <<<"$line"
  [[ $line == *' ' ]] && words+=("")
  got=$(bash_complete quiddex-cli "${words[@]:1}")
  [[ " $got" == *" $want "* ]] || fail "bash completes '$line' to '$got', not '$want'"
  got=$(fish_complete "$line")
  [[ " $got" == *" $want "* ]] || fail "fish completes '$line' to '$got', not '$want'"
done <<'CASES'
quiddex-cli exp|export
quiddex-cli export --format |html
quiddex-cli import a.qdx c.txt --duplicates |keep-recent
quiddex-cli convert a.qdx b.qdx --method |zipcrypto
quiddex-cli cards --js|--json
quiddex-cli cards |a.qdx
quiddex-cli cards |b.qdxx
CASES
for shell in bash fish; do
  [ "$shell" = bash ] && got=$(bash_complete quiddex-cli cards "") || got=$(fish_complete "quiddex-cli cards ")
  [[ " $got" != *" c.txt "* ]] || fail "$shell offers a text file as a card file: $got"
done
zsh -n "$share/zsh/vendor-completions/_quiddex-cli" || fail "zsh completion does not parse"

[ "$failures" -eq 0 ] && echo "installed tree: all checks passed"
[ "$failures" -eq 0 ]
