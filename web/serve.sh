#!/bin/sh
# Serves the built page (web/build.sh) on http://localhost:${PORT:-8080}.
set -e
cd "$(dirname "$0")/.."
web_dir="${WEB_BUILD_DIR:-build-web}"
[ -f "$web_dir/index.html" ] || { echo "no page in $web_dir: run web/build.sh first" >&2; exit 1; }
echo "serving http://localhost:${PORT:-8080}/"
exec python3 -m http.server "${PORT:-8080}" --bind 127.0.0.1 --directory "$web_dir"
