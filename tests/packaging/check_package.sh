#!/bin/sh
# Builds the Debian package of a build folder with cpack, unpacks it into a scratch root
# (dpkg -x, as the package manager would place its files) and checks the installed product:
# every file in its place, a desktop entry that names the installed program and ROM, the pack
# found by an installed program through ../share/stepwalker, and the installed program
# running a walker headless from the installed ROM and demo walker.
# Usage: check_package.sh BUILD_DIR PACK_PROBE. Exit 77 (skipped) without dpkg-deb or cpack.
set -eu
build=$(cd "$1" && pwd)
probe=$2
command -v dpkg-deb >/dev/null 2>&1 || { echo "dpkg-deb is missing: skipped"; exit 77; }
command -v cpack >/dev/null 2>&1 || { echo "cpack is missing: skipped"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/stepwalker-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
deb=$(ls "$work"/out/stepwalker_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no stepwalker_*.deb was made"
dpkg-deb --info "$deb" | grep -q "Package: stepwalker" || fail "the package is not named stepwalker"

root="$work/root"
dpkg -x "$deb" "$root"
for file in usr/bin/stepwalker usr/bin/stepwalker-peer usr/bin/stepwalker-inspect \
    usr/share/stepwalker/PWROM.bin usr/share/stepwalker/demo-walker.bin usr/share/stepwalker/demo-walker.writes \
    usr/share/stepwalker/pack/library.txt usr/share/stepwalker/pack/route-1.writes usr/share/stepwalker/pack/pal-1.writes \
    usr/share/stepwalker/pack/font.txt \
    usr/share/applications/stepwalker.desktop usr/share/icons/hicolor/scalable/apps/stepwalker.svg; do
  [ -s "$root/$file" ] || fail "$file is missing from the package"
done
for route in $(sed -n 's/^route \([0-9]*\) .*/\1/p' "$root/usr/share/stepwalker/pack/library.txt"); do
  [ -s "$root/usr/share/stepwalker/pack/route-$route.writes" ] || fail "route-$route.writes is missing"
done
grep -q "^Exec=/usr/bin/stepwalker --rom /usr/share/stepwalker/PWROM.bin" "$root/usr/share/applications/stepwalker.desktop" ||
  fail "the desktop entry does not start /usr/bin/stepwalker with the installed ROM"

# An installed program finds the pack in ../share/stepwalker.
cp "$probe" "$root/usr/bin/pack_probe"
found=$("$root/usr/bin/pack_probe") || fail "an installed program does not find the pack"
case "$found" in
  "$root/usr/share/stepwalker: "*) ;;
  *) fail "the pack was found in the wrong place: $found" ;;
esac

# The installed peer finds its pack there too.
"$root/usr/bin/stepwalker-peer" routes >"$work/routes.txt" 2>&1 || { cat "$work/routes.txt" >&2; fail "the installed peer does not find its pack"; }
grep -q "Cloudtop Heights" "$work/routes.txt" || fail "the installed peer lists no routes"

# The installed program runs the demo walker from the installed ROM.
cp "$root/usr/share/stepwalker/demo-walker.bin" "$work/walker.bin"
HOME="$work" XDG_DATA_HOME="$work/data" "$root/usr/bin/stepwalker" --rom "$root/usr/share/stepwalker/PWROM.bin" \
  --headless 2 --shot "$work/shot.pgm" "$work/walker.bin" >"$work/run.log" 2>&1 ||
  { cat "$work/run.log" >&2; fail "the installed program did not run the demo walker"; }
[ -s "$work/shot.pgm" ] || fail "the installed program wrote no screenshot"
"$root/usr/bin/stepwalker-inspect" "$work/walker.bin" --rom "$root/usr/share/stepwalker/PWROM.bin" >/dev/null ||
  fail "the installed inspector does not read the walker"
echo "check_package: $(basename "$deb") installs and runs ($found)"
