#!/usr/bin/env bash
# Installs what is missing, then configures and builds Mero3K (Release) in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMERO3K_BUILD_TESTS=ON "$@" >/dev/null
cmake --build build -j"$(nproc)"
