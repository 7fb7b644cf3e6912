#!/usr/bin/env bash
# Installs the build into a temporary folder (DESTDIR, prefix /usr) and checks what a desktop
# and a packager see there: both programs, the desktop entry, the file type, the icons, the
# software centre's description, the manual pages and the help pages, each valid by the tool
# that reads it.
# Usage: check_install.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
id=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
root=$dest/usr
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

for file in bin/brenlow-pptm-repair bin/zizo-repair \
  "share/applications/$id.desktop" "share/mime/packages/$id.xml" \
  "share/metainfo/$id.metainfo.xml" share/man/man1/zizo-repair.1.gz \
  share/man/man1/brenlow-pptm-repair.1.gz share/brenlow-pptm-repair/help/index.html \
  share/doc/brenlow-pptm-repair/copyright share/doc/brenlow-pptm-repair/changelog.gz; do
  [[ -f "$root/$file" ]] || fail "$file is not installed"
done
for size in 16 24 32 48 64 128 256; do
  for icon in "apps/$id.png" mimetypes/application-x-zizo.png; do
    [[ -f "$root/share/icons/hicolor/${size}x${size}/$icon" ]] || fail "no ${size}x${size} $icon"
  done
done
[[ -x "$root/bin/zizo-repair" ]] || fail "zizo-repair is not executable"

desktop="$root/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
grep -qx 'Exec=brenlow-pptm-repair %F' "$desktop" || fail "the desktop entry's Exec"
# Its own type, and the presentation packages it repairs as a further "Open with" (no default
# is claimed for them: no mimeapps.list is installed).
grep -q '^MimeType=application/x-zizo;.*presentationml.presentation;' "$desktop" ||
  fail "the desktop entry's MimeType"
[[ ! -e "$root/share/applications/mimeapps.list" ]] || fail "a default application is claimed"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's Icon"

appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "the metainfo does not validate"

# The shared MIME database built from the installed type knows *.zizo as a ZIP package.
mime="$root/share/mime"
xmllint --noout "$mime/packages/$id.xml" || fail "the MIME file is not well-formed"
update-mime-database "$mime" 2>/dev/null || fail "update-mime-database refused the MIME file"
grep -q '^application/x-zizo:\*\.zizo$' "$mime/globs" || fail "the MIME type does not declare *.zizo"
grep -q '^application/x-zizo application/zip$' "$mime/subclasses" ||
  fail "the MIME type is not a sub-class of application/zip"
grep -q '^application/x-zizo:application-x-zizo$' "$mime/icons" || fail "the MIME type's icon"

for page in zizo-repair brenlow-pptm-repair; do
  rendered=$(MANWIDTH=80 man -l "$root/share/man/man1/$page.1.gz" 2>&1 >/dev/null || true)
  [[ -z "$rendered" ]] || fail "man -l $page.1.gz warns: $rendered"
  MANWIDTH=80 man -l "$root/share/man/man1/$page.1.gz" | grep -q "^       $page - " ||
    fail "$page.1.gz does not render its name line"
done
zcat "$root/share/doc/brenlow-pptm-repair/changelog.gz" | dpkg-parsechangelog -l - >/dev/null ||
  fail "the changelog does not parse"

[[ "$("$root/bin/zizo-repair" --version)" == "zizo-repair 1.0" ]] || fail "zizo-repair --version"

if [[ $failed -ne 0 ]]; then
  echo "the installed files were:" >&2
  (cd "$root" && find . -type f | sort) >&2
  exit 1
fi
echo "installed and valid: $(cd "$root" && find . -type f | wc -l) files"
