#!/bin/sh
# Builds the page into build-web/: first our ROM, the demo walker and the content pack with the
# native tools (in $BUILD_DIR, default build), then the walker compiled to WebAssembly with
# Emscripten, then the page's files beside them. Serve it with web/serve.sh.
set -e
cd "$(dirname "$0")/.."
native_dir="${BUILD_DIR:-build}"
web_dir="${WEB_BUILD_DIR:-build-web}"

cmake -S . -B "$native_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" $CMAKE_ARGS >/dev/null
cmake --build "$native_dir" -j "$(nproc)" --target generate_rom generate_pack

# Debian's emscripten finds its optimizer's JavaScript modules (acorn) there.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake -S web -B "$web_dir/obj" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$web_dir/obj" -j "$(nproc)"

cp web/page/index.html web/page/style.css web/page/*.js "$web_dir/"
cp "$web_dir/obj/walker.js" "$web_dir/obj/walker.wasm" "$web_dir/"
cp "$native_dir/PWROM.bin" "$native_dir/demo-walker.bin" "$native_dir/demo-walker.writes" "$web_dir/"
# The content pack the page's peer hands out: the library of routes and pals, their writes, the font.
rm -rf "$web_dir/pack"
cp -r "$native_dir/pack" "$web_dir/pack"
echo "built the page in $web_dir/"
