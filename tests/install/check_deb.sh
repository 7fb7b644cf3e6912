#!/usr/bin/env bash
# Makes the Debian package from the build folder and checks its control data: the Depends that
# dpkg-shlibdeps found for the programs (and nothing recommended that pulls in more), the
# triggers for the desktop, MIME and icon caches, and the files a desktop needs; and lintian
# finds no error or warning in it.
# Usage: check_deb.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
id=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(find "$out" -maxdepth 1 -name 'brenlow-pptm-repair_*.deb')
[[ -n "$deb" ]] || { echo "FAIL: cpack made no package" >&2; exit 1; }
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6network6 zlib1g libxml2 libdeflate0 libc6; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
triggers=$(dpkg-deb -I "$deb" triggers)
for folder in /usr/share/applications /usr/share/mime/packages /usr/share/icons/hicolor; do
  grep -qx "activate-noawait $folder" <<<"$triggers" || fail "no trigger for $folder"
done
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/brenlow-pptm-repair ./usr/bin/zizo-repair \
  "./usr/share/applications/$id.desktop" "./usr/share/mime/packages/$id.xml" \
  "./usr/share/metainfo/$id.metainfo.xml" ./usr/share/man/man1/zizo-repair.1.gz \
  "./usr/share/icons/hicolor/48x48/apps/$id.png"; do
  grep -qF " $file" <<<"$contents" || fail "the package lacks $file"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ -z "$recommends" ]] || fail "the package recommends $recommends"
if command -v lintian >/dev/null; then
  # Root may run lintian here: the package is the one just built.
  findings=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -E '^(E|W): ' || true)
  [[ -z "$findings" ]] || fail "lintian: $findings"
else
  fail "lintian is not installed (scripts/setup installs it)"
fi
[[ $failed -eq 0 ]] || exit 1
echo "$(basename "$deb"): Depends: $depends"
