#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 root, as a clinic would, and checks what
# it leaves: ./zel package-test (root; slow: the first run makes the root with debootstrap).
#
#   tools/package-test.sh PACKAGE.deb OUT_DIR
#
# In the root: the package installs with its declared dependencies alone; zelmora-cli answers;
# the workstation starts headless from the command of the menu entry; two clinicians of the
# group share the patient database and a user outside it cannot read it; nothing is
# world-writable and nothing setuid; an update keeps the clinic's configuration and the patient
# data; removal leaves only the configuration and the patient data, a purge only the data.
# Under Xvfb a launcher shows the menu entry and starts the station from it; the screenshots go
# to OUT_DIR (menu.png, menu-started.png, started.png, help.png). Last, lintian reads the
# package. ZEL_PACKAGE_ROOT_CACHE (a directory) keeps the root's tarball and downloaded
# packages between runs; ZEL_DEBIAN_MIRROR names the mirror.
set -euo pipefail

DEB=$(realpath "$1")
OUT=$(realpath -m "$2")
HERE=$(cd "$(dirname "$0")/.." && pwd)
CACHE=${ZEL_PACKAGE_ROOT_CACHE:-$HERE/build/package-root}
MIRROR=${ZEL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
SUITE=bookworm

[ "$(id -u)" -eq 0 ] || { echo "package-test: needs root (chroot, mounts)" >&2; exit 2; }
mkdir -p "$OUT" "$CACHE/archives/partial"

need() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
need debootstrap lintian imagemagick

# The clean root, made once and kept as a tarball; each run unpacks a fresh copy.
TARBALL=$CACHE/$SUITE-minbase.tar
if [ ! -f "$TARBALL" ]; then
    echo "package-test: making a $SUITE root with debootstrap (once)"
    made=$(mktemp -d /var/tmp/zelmora-debootstrap.XXXXXX)
    debootstrap --variant=minbase "$SUITE" "$made" "$MIRROR" >"$OUT/debootstrap.log" 2>&1
    tar -C "$made" -cf "$TARBALL.tmp" .
    rm -rf --one-file-system "$made"
    mv "$TARBALL.tmp" "$TARBALL"
fi

ROOT=$(mktemp -d /var/tmp/zelmora-root.XXXXXX)
cleanup() {
    for m in var/cache/apt/archives dev/pts dev proc; do
        mountpoint -q "$ROOT/$m" && umount "$ROOT/$m"
    done
    # Never crosses into a mount that failed to come off.
    rm -rf --one-file-system "$ROOT"
}
trap cleanup EXIT
tar -C "$ROOT" -xf "$TARBALL"
mount -t proc proc "$ROOT/proc"
mount --bind /dev "$ROOT/dev"
mount --bind /dev/pts "$ROOT/dev/pts"
mount --bind "$CACHE/archives" "$ROOT/var/cache/apt/archives"
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
echo "deb $MIRROR $SUITE main" >"$ROOT/etc/apt/sources.list"

# The update: the same package with a later version, one shipped configuration file changed
# (the clinic has not touched it: dpkg takes the new one) and zelmora.cfg as it was (the clinic
# has edited it: dpkg keeps the clinic's).
work=$(mktemp -d /var/tmp/zelmora-update.XXXXXX)
dpkg-deb -R "$DEB" "$work/pkg"
version=$(dpkg-deb -f "$DEB" Version)
sed -i "s/^Version: .*/Version: $version+update1/" "$work/pkg/DEBIAN/control"
saccade=$(find "$work/pkg/etc/zelmora" -name zelsaccade.cfg)
printf '; Updated sequence file.\n' >>"$saccade"
(cd "$work/pkg" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | xargs -0 md5sum >DEBIAN/md5sums)
dpkg-deb --root-owner-group -b "$work/pkg" "$ROOT/tmp/zelmora-update.deb" >/dev/null
rm -rf "$work"
cp "$DEB" "$ROOT/tmp/zelmora.deb"
cp "$HERE/tools/package-check.sh" "$ROOT/tmp/package-check.sh"

echo "package-test: installing in a fresh $SUITE root"
chroot "$ROOT" /bin/bash /tmp/package-check.sh 2>&1 | tee "$OUT/package-check.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || { echo "package-test: FAILED (see $OUT/package-check.log)"; exit 1; }
cp "$ROOT/tmp/started.png" "$ROOT/tmp/help.png" "$OUT/"
for shot in menu menu-started; do
    /usr/bin/convert "xwd:$ROOT/tmp/$shot.xwd" "$OUT/$shot.png"
done

echo "package-test: lintian"
lintian --fail-on error --info "$DEB" | tee "$OUT/lintian.log"
echo "package-test: passed; screenshots in $OUT: menu.png (the menu entry), menu-started.png"
echo "  (the station started from it), started.png (its main window), help.png (installed help)"
