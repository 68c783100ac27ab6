#!/usr/bin/env bash
# Writes the six caloric sequence prompts into resources/sounds/: French words spoken by
# espeak-ng, turned by sox into mono PCM WAVE, 22 050 samples per second, 8 bits, with the
# silences around the words cut to 50 ms. Needs the Debian packages espeak-ng and sox.
#
#     tools/make_prompts.sh [OUTPUT_DIR]      (default: resources/sounds beside this script)
set -euo pipefail
out=${1:-$(dirname "$0")/../resources/sounds}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

prompt() {
    local name=$1 text=$2
    espeak-ng -v fr -s 160 -w "$tmp/raw.wav" "$text"
    sox "$tmp/raw.wav" -r 22050 -b 8 -e unsigned-integer -c 1 "$out/$name.wav" \
        silence 1 0.02 1% reverse silence 1 0.02 1% reverse pad 0.05 0.05
    local d
    d=$(soxi -D "$out/$name.wav")
    # The prompts must stay between 0.5 and 1.3 s.
    awk -v d="$d" -v n="$name" 'BEGIN { if (d < 0.5 || d > 1.3) { print n ": " d " s"; exit 1 } }'
    echo "$name: \"$text\", $d s"
}

prompt CAL_SND_PAUSE "Pause, yeux fermés"
prompt CAL_SND_IRRIG "Irrigation"
prompt CAL_SND_END_IRRIG "Fin d'irrigation"
prompt CAL_SND_FIX "Ouvrez les yeux"
prompt CAL_SND_END_FIX "Fermez les yeux"
prompt CAL_SND_FIN "Examen terminé"
