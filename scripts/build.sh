#!/usr/bin/env bash
# Installs what is missing, then configures and builds Mero3K (Release) in
# build/. Arguments go to the build step, for example `--target mero3k` to
# build only that program; without any, everything is built, the tests too.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMERO3K_BUILD_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" "$@"
