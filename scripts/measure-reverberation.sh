#!/usr/bin/env bash
# Measures how long a room rings, for several wall reflection factors and
# absorption coefficients and several cut-off frequencies, with the
# headless renderer.
#
# Every case is a 6 m x 6 m rectangular room (c^2 = 126573.98 m^2/s^2, no
# damping terms, 22050 frames per second) whose four walls share one
# reflection factor. A delta impulse in one point (x 2.3, y 3.1) drives it;
# one output point (x 7.3, y 6.7) records the acoustic pressure without
# normalisation as 64-bit float WAV. The reverberation time T60 is read
# from the energy decay in the 500 Hz octave band (mero3k-sweep --measure,
# the measurement the sweep summaries use).
# The first table has walls of reflection factors (wall model 0), the
# second walls of absorption coefficients (wall model 1). The last column
# is the two-dimensional Eyring estimate
#   T60 = 6 ln(10) * (pi S / U) / (c * -ln(1 - alpha))
# with the room's area S, its perimeter U and the absorption alpha, taken
# as 1 - r^2 for a reflection factor r.
#
# Usage: scripts/measure-reverberation.sh [--render PROGRAM] [--sweep PROGRAM]
#        [--seconds S] [--factors "0.5 0.7 ..."] [--absorption "0.1 0.3 ..."]
#        [--cutoffs "1000 4000 ..."]   (an empty list leaves its table out)
# Run from the repository root; the programs default to
# build/app/render/mero3k-render and build/app/sweep/mero3k-sweep.
# Documents and recordings go to a temporary directory that is removed at
# the end (--keep keeps it).
set -euo pipefail

render=build/app/render/mero3k-render
sweep=build/app/sweep/mero3k-sweep
seconds=3
factors="0.5 0.7 0.9 0.97"
absorption="0.1 0.3 0.6"
cutoffs="1000 4000 8000"
keep=false

while [ $# -gt 0 ]; do
  case "$1" in
    --render) render=$2; shift 2 ;;
    --sweep) sweep=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --factors) factors=$2; shift 2 ;;
    --absorption) absorption=$2; shift 2 ;;
    --cutoffs) cutoffs=$2; shift 2 ;;
    --keep) keep=true; shift ;;
    -h|--help) sed -n '2,26p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "measure-reverberation: unknown argument '$1'" >&2; exit 2 ;;
  esac
done

for program in "$render" "$sweep"; do
  if [ ! -x "$program" ]; then
    echo "measure-reverberation: no program at '$program'; build first (bash scripts/build.sh)" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mero3k-reverb.XXXXXX")
if [ "$keep" = true ]; then
  echo "measure-reverberation: keeping documents and recordings in $work" >&2
else
  trap 'rm -rf "$work"' EXIT
fi

# A document with only a model section: every setting it leaves out keeps
# the value of a new document.
write_document() { # file reflection cutoff wavefile [absorption]
  cat >"$1" <<EOF
<mero3k>
<model>
	<physics>
		<shape>1</shape>
		<wave><active>1</active><value>126573.98</value></wave>
		<dispersion><active>0</active><value>0</value></dispersion>
		<damping1><active>0</active><value>0</value></damping1>
		<damping3><active>0</active><value>0</value></damping3>
		<size><x>6</x><y>6</y><radius>0.5</radius></size>
	</physics>
	<algorithm>
		<harmonics>
			<x><minimum>0</minimum><maximum>512</maximum></x>
			<y><minimum>0</minimum><maximum>512</maximum></y>
			<maximum>999999</maximum>
			<choice>0</choice>
		</harmonics>
		<samplerate>22050</samplerate>
		<cutofffrequency>$3</cutofffrequency>
		<downsample>1</downsample>
		<amplification>1</amplification>
	</algorithm>
	<excitation><general><maximum>50</maximum><number>1</number></general></excitation>
	<excitation>
		<number>0</number>
		<type>
			<point>1</point><circ>0</circ><area>0</area>
			<initial>0</initial><impulse>1</impulse><generator>0</generator><file>0</file>
		</type>
		<impulse>
			<type>0</type><length>1</length><delay>0</delay>
			<amplification>1</amplification><normalize>1</normalize>
			<train><active>0</active><length>4000</length></train>
		</impulse>
		<point><x>2.3</x><y>3.1</y><radius>0</radius><phase>0</phase></point>
	</excitation>
	<output><general><maximum>150</maximum><number>1</number></general></output>
	<output>
		<number>0</number>
		<type><normalize>0</normalize><physics>0</physics><destination>1</destination></type>
		<point><x>7.3</x><y>6.7</y><radius>0</radius><phase>0</phase></point>
		<destination>
			<filename>$4</filename>
			<fileformat>65543</fileformat>
			<output>-1</output>
			<channel><number>1</number><value>-1</value></channel>
		</destination>
	</output>
	<boundary>
		<left>$2</left><right>$2</right><top>$2</top><bottom>$2</bottom>
		<adjust>0.5</adjust>
		$(if [ -n "${5:-}" ]; then
		  echo "<wallmodel>1</wallmodel><absorption><left>$5</left><right>$5</right><top>$5</top><bottom>$5</bottom></absorption>"
		fi)
	</boundary>
</model>
</mero3k>
EOF
}

eyring() { # absorption coefficient
  awk -v a="$1" 'BEGIN {
    c = sqrt(126573.98); S = 36; U = 24; pi = 3.14159265358979
    printf "%.2f", 6 * log(10) * (pi * S / U) / (c * -log(1 - a))
  }'
}

measure() { # name reflection cutoff [absorption]: prints harmonics, T20 and T30
  write_document "$work/$1.m3k" "$2" "$3" "$work/$1.wav" "${4:-}"
  summary=$("$render" --seconds "$seconds" "$work/$1.m3k")
  harmonics=$(sed -n 's/^mero3k-render: \([0-9]*\) harmonics.*/\1/p' <<<"$summary")
  read -r t20 t30 < <("$sweep" --measure "$work/$1.wav" | awk '$1 == 500 { print $2, $3 }')
  echo "$harmonics $t20 $t30"
}

if [ -n "$factors" ]; then
  echo "Reflection factors (wall model 0)"
  printf '%-10s %-10s %-10s %-10s %-10s %s\n' "factor" "cut-off" "harmonics" "T60(T20)" "T60(T30)" "Eyring"
  for cutoff in $cutoffs; do
    for r in $factors; do
      read -r harmonics t20 t30 < <(measure "r${r}_fc${cutoff}" "$r" "$cutoff")
      printf '%-10s %-10s %-10s %-10s %-10s %s\n' "$r" "$cutoff Hz" "$harmonics" "$t20 s" "$t30 s" \
        "$(eyring "$(awk -v r="$r" 'BEGIN { print 1 - r * r }')") s"
    done
  done
fi

if [ -n "$absorption" ]; then
  [ -n "$factors" ] && echo
  echo "Absorption coefficients (wall model 1)"
  printf '%-10s %-10s %-10s %-10s %-10s %s\n' "alpha" "cut-off" "harmonics" "T60(T20)" "T60(T30)" "Eyring"
  for cutoff in $cutoffs; do
    for a in $absorption; do
      read -r harmonics t20 t30 < <(measure "a${a}_fc${cutoff}" 1 "$cutoff" "$a")
      printf '%-10s %-10s %-10s %-10s %-10s %s\n' "$a" "$cutoff Hz" "$harmonics" "$t20 s" "$t30 s" "$(eyring "$a") s"
    done
  done
fi
