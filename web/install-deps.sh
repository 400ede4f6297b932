#!/bin/sh
# Installs what the page's build and its browser test need, when missing: Debian's
# emscripten, chromium and Node.js (apt-get, as root or through sudo), and puppeteer-core in
# web/node_modules without a browser download of its own (the test drives /usr/bin/chromium).
set -e
cd "$(dirname "$0")"
packages="emscripten chromium nodejs npm python3"
missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
# A machine may bring its own Node.js and npm outside Debian's packages.
command -v node >/dev/null 2>&1 && missing=$(echo "$missing" | sed 's/ nodejs//; s/ npm//')
if [ -n "$(echo "$missing" | tr -d ' ')" ]; then
  echo "Installing:$missing"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
fi
if [ ! -d node_modules/puppeteer-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund
fi
