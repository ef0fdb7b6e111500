#!/usr/bin/env bash
# Makes the demo's sound effects with sox into a data folder's "sounds" folder:
#   MakeSounds.sh <sox> <data folder>
# 16-bit PCM at 22,050 Hz, the form the engine's wave loader takes. A file already newer than
# this script is kept, so a rebuild does not make them all again.
set -euo pipefail
sox=$1
out=$2/sounds
mkdir -p "$out"

make_sound() {
  local name=$1
  shift
  local target="$out/$name.wav"
  if [ -f "$target" ] && [ "$target" -nt "$0" ]; then return; fi
  "$sox" -q -n -r 22050 -c 1 -b 16 -e signed-integer "$target.tmp.wav" "$@"
  mv "$target.tmp.wav" "$target"
}

# Footsteps: a short thud of brown noise, duller on stone, with a hollow knock on wood.
make_sound step_stone synth 0.12 brownnoise lowpass 900 fade q 0.003 0.12 0.09 gain -4
make_sound step_wood synth 0.16 pinknoise synth 0.16 sine mix 180 lowpass 1400 fade q 0.002 0.16 0.12 gain -6
# Sword: a swish of band-passed noise rising and falling, and a ringing metallic hit.
make_sound sword_swish synth 0.35 whitenoise band 2500 1800 fade h 0.15 0.35 0.2 gain -8
make_sound sword_hit synth 0.6 sine 1180 synth 0.6 sine mix 1870 fade p 0 0.6 0.58 gain -6
# Bolt hits: a dull thump in flesh, a sharp crack with a short rattle on stone.
make_sound bolt_hit_body synth 0.25 brownnoise synth 0.25 sine mix 90 lowpass 500 fade q 0.002 0.25 0.2 gain -3
make_sound bolt_hit_stone synth 0.3 whitenoise synth 0.3 sine mix 2600 gain -7 highpass 1500 fade p 0 0.3 0.28
make_sound bolt_hit_wood synth 0.22 pinknoise synth 0.22 sine mix 320 lowpass 2200 fade q 0.002 0.22 0.18 gain -4
# The toll collector's banana leaving his hands: a falling whoosh of band-passed noise.
make_sound banana_throw synth 0.45 pinknoise band 900 700 synth 0.45 sine mix 420-140 fade q 0.02 0.45 0.3 gain -6
# A short tick for the user interface.
make_sound ui_click synth 0.025 square 2200 fade q 0.001 0.025 0.015 gain -12
# A chunk of flesh landing (the "meat" kind's default, under "weapons"): a short wet slap.
mkdir -p "$out/weapons"
make_sound weapons/mieso1 synth 0.18 brownnoise synth 0.18 sine mix 140-60 lowpass 800 fade q 0.001 0.18 0.14 gain -4
# The river: four seconds of low rushing noise that loops without a seam (no fades at the ends).
make_sound river_loop synth 4 brownnoise synth 4 pinknoise mix lowpass 1200 tremolo 0.5 20 gain -10
# Torch crackle: pink noise chopped by a fast irregular tremolo.
make_sound torch_crackle synth 3 pinknoise highpass 600 tremolo 17 90 tremolo 5.3 60 gain -14

# ---------------------------------------------------------------------------------------------
# Music, as Ogg Vorbis at 44,100 Hz stereo: a tune of plucked notes, one note after another.
make_tune() {
  local name=$1 seconds=$2
  shift 2
  local target="$out/$name.ogg"
  if [ -f "$target" ] && [ "$target" -nt "$0" ]; then return; fi
  local parts=() n=0 note
  for note in "$@"; do
    local part="$out/$name.part$n.wav"
    if [ "$note" = "-" ]; then
      "$sox" -q -n -r 44100 -c 2 -b 16 "$part" trim 0 "$seconds"
    else
      "$sox" -q -n -r 44100 -c 2 -b 16 "$part" synth "$seconds" pluck "$note" gain -14
    fi
    parts+=("$part")
    n=$((n + 1))
  done
  "$sox" -q "${parts[@]}" "$target.tmp.ogg" "${tune_effects[@]}"
  rm -f "${parts[@]}"
  mv "$target.tmp.ogg" "$target"
}

# Riverside: a bright phrase in C major, played once, then a calmer loop that repeats without a
# seam (no reverb tail that would be cut at its end). The phrase ends on its last note, with no
# rests after it: its loop follows at once, and rests would be heard as the music stopping.
tune_effects=(reverb 30)
make_tune riverside 0.4 C4 E4 G4 C5 G4 E4 F4 A4 C5 A4 G4 E4 D4 G4 B4 D5 C5
tune_effects=()
make_tune riverside_loop 0.5 C4 G4 E4 G4 A3 E4 C4 E4 F3 C4 A3 C4 G3 D4 B3 D4
# The Toll House, also the title music: slower, in A minor.
tune_effects=(reverb 50)
make_tune tollhouse 0.6 A3 C4 E4 A4 G4 E4 F4 D4 B3 E4 G#4 B4 A4 - - -
