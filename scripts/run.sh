#!/usr/bin/env bash
# Sets everything up and runs Mero3K. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
exec build/app/render/mero3k-render "$@"
