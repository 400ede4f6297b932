#!/bin/sh
# Installs the Debian/Ubuntu packages the build, the tests and the program (zenity for its file
# dialogs) need, when any is missing.
# Uses apt-get directly as root, sudo otherwise.
set -e
packages="cmake make g++ pkg-config libsdl2-dev libssl-dev libpng-dev nlohmann-json3-dev libimgui-dev libgtest-dev libgmock-dev libbenchmark-dev zenity xvfb xauth xdotool x11-utils x11-apps libx11-dev evilwm time"
missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
