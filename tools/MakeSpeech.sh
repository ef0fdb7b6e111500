#!/usr/bin/env bash
# Makes the ferryman's spoken lines into a data folder's "sounds/speech" folder:
#   MakeSpeech.sh <espeak-ng> <speech tool> <data folder>
# The synthesiser speaks each line into a WAV, which the speech tool encodes as Ogg Vorbis. A file
# already newer than this script is kept, so a rebuild does not make them all again.
set -euo pipefail
espeak=$1
encode=$2
out=$3/sounds/speech
mkdir -p "$out"

speak() {
  local name=$1 text=$2
  local target="$out/$name.ogg"
  if [ -f "$target" ] && [ "$target" -nt "$0" ]; then return; fi
  # A deep, slow voice for an old boatman.
  "$espeak" -v en -s 135 -p 25 -w "$out/$name.tmp.wav" "$text"
  "$encode" "$out/$name.tmp.ogg" "$out/$name.tmp.wav"
  rm -f "$out/$name.tmp.wav"
  mv "$out/$name.tmp.ogg" "$target"
}

speak ferryman_1 "Evening, traveller. The river runs high tonight."
speak ferryman_2 "Two coins for the crossing, and mind the rail."
speak ferryman_3 "The toll house lies beyond the gate. They do not like strangers there."
