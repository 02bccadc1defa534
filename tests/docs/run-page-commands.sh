#!/usr/bin/env bash
# Runs every command of a handbook page, in order, in one shell, from a
# scratch directory, as a reader would type them: the lines of its
# <pre class="run"> blocks. A block also marked "window" starts the window
# for the reader's own clicking; here it must come up and stay up, and is
# closed after a while. The reader's set-up (the PATH to the programs and
# MERO3K, the source tree) is given by the caller instead. CHECKS, when
# given, is sourced at the end in the last working directory, with $log
# naming a file that holds everything the commands printed.
#
# usage: run-page-commands.sh PAGE SOURCE_DIR WINDOW_PROGRAM RENDER_PROGRAM [CHECKS]
set -euo pipefail
page=$1 source=$2 window=$3 render=$4 checks=${5:-}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bin=$scratch/bin
mkdir -p "$bin" "$scratch/work"
ln -s "$window" "$bin/mero3k"
ln -s "$render" "$bin/mero3k-render"

# The commands: one per line, the HTML entities of <pre> decoded, each
# window block marked with a leading "@window ".
python3 - "$page" > "$scratch/commands" <<'PY'
import html, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
for classes, body in re.findall(r'<pre class="(run[^"]*)">(.*?)</pre>', text, re.S):
    for line in html.unescape(re.sub(r"<[^>]+>", "", body)).splitlines():
        if line.strip():
            print(("@window " if "window" in classes.split() else "") + line)
PY
[ -s "$scratch/commands" ] || { echo "no commands found in $page" >&2; exit 1; }

log=$scratch/log
: > "$log"
cd "$scratch/work"
export PATH="$bin:$PATH" MERO3K="$source"
count=0
while IFS= read -r command; do
  count=$((count + 1))
  if [[ $command == "@window "* ]]; then
    command=${command#@window }
    echo "+ $command   (must come up; closed after 15 s)"
    status=0
    timeout 15 bash -c "$command" </dev/null || status=$?
    if [ "$status" -ne 124 ]; then
      echo "FAILED: '$command' ended by itself with status $status instead of staying up" >&2
      exit 1
    fi
    continue
  fi
  echo "+ $command"
  # Each command runs in this shell, so a cd holds for the next ones.
  if ! eval "$command" </dev/null > >(tee -a "$log") 2>&1; then
    echo "FAILED: '$command'" >&2
    exit 1
  fi
done < "$scratch/commands"
# Let the output of the last command reach the log.
sleep 0.2
echo "all $count commands of $(basename "$page") ran"
if [ -n "$checks" ]; then
  # shellcheck source=/dev/null
  source "$checks"
  echo "the checks of $(basename "$checks") hold"
fi
