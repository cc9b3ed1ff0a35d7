#!/usr/bin/env bash
# Checks the Debian package as the distribution's reviewers would, then runs
# what it ships from an unpacked copy. Used by `make package` (and so by the
# last stage of `make test`).
#   scripts/check-package.sh build/default/orvale_1.2_amd64.deb
set -euo pipefail

deb=${1:?usage: check-package.sh PACKAGE.deb}
app_id=example.orvale.Simulator
version=$(dpkg-deb -f "$deb" Version)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() {
  echo "check-package: $*" >&2
  exit 1
}

echo "== lintian"
# lintian warns against root because it unpacks untrusted packages; this one
# was built here a moment ago, and CI runs as root.
allow_root=()
[ "$(id -u)" != 0 ] || allow_root=(--allow-root)
lintian "${allow_root[@]}" --fail-on error,warning --display-info "$deb" ||
  fail "lintian reports errors or warnings"

echo "== unpacking into $root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/orvale usr/bin/orvale-run \
  usr/share/man/man1/orvale.1.gz usr/share/man/man1/orvale-run.1.gz \
  usr/share/applications/$app_id.desktop usr/share/metainfo/$app_id.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/$app_id.svg \
  usr/share/doc/orvale/copyright usr/share/doc/orvale/changelog.gz \
  usr/share/orvale/examples/hello.bas; do
  [ -s "$root/$f" ] || fail "the package lacks $f"
done
zcat "$root/usr/share/doc/orvale/changelog.gz" | head -n 1 | grep -qF "orvale ($version)" ||
  fail "the changelog's first entry is not version $version"

echo "== appstreamcli validate --no-net"
# Errors fail the validation; warnings must fail it too (infos are fine).
report=$(appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml") ||
  { echo "$report"; fail "appstreamcli reports errors"; }
echo "$report"
! grep -q '^W:' <<<"$report" || fail "appstreamcli reports warnings"
# The tree as installed: the metainfo's launchable names a desktop entry that
# is there too.
echo "== appstreamcli validate-tree --no-net"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree reports problems"

echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" ||
  fail "desktop-file-validate reports problems"
echo "ok"

echo "== the unpacked programs"
missing=$(ldd "$root/usr/bin/orvale" "$root/usr/bin/orvale-run" | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries not found: $missing"
shown=$("$root/usr/bin/orvale-run" --version) || fail "orvale-run --version failed"
echo "$shown"
grep -qF "Orvale Simulator $version," <<<"$shown" ||
  fail "orvale-run --version does not name version $version"
out=$("$root/usr/bin/orvale-run" --no-delay --timeout 10 "$root/usr/share/orvale/examples/hello.bas") ||
  fail "the example hello.bas ended with exit status $?"
echo "$out"
[ "$out" = $'Hello, world!\n2 + 3 * 4 = 14' ] || fail "hello.bas printed something else"
echo "== package check passed: $deb"
