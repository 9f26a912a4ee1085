#!/usr/bin/env bash
# Installs the built VST3 bundle into ~/.vst3 and the LV2 bundle into ~/.lv2,
# where Linux hosts look for them, and masters the built-in demo programme
# through the installed VST3.
#
# Usage: scripts/install-and-demo.sh [BUILD_DIR] [DEMO_DIR]
#   BUILD_DIR  the CMake build folder (default: build, beside this script's folder)
#   DEMO_DIR   where demo-original.wav, demo-mastered.wav and its report picture
#              demo-mastered.png go (default: ./demo-output)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
demo_dir="${2:-$PWD/demo-output}"
name="Velmor Astrane Zarel Master"
bundle="$build/plugin/VelvetPress_artefacts/Release/VST3/$name.vst3"
lv2_bundle="$build/plugin/VelvetPress_artefacts/Release/LV2/$name.lv2"
renderer="$build/tools/render/velvet-render"

for b in "$bundle" "$lv2_bundle"; do
  if [[ ! -d "$b" ]]; then
    echo "install-and-demo: no bundle at $b; build it first (cmake --build $build)" >&2
    exit 1
  fi
done
if [[ ! -x "$renderer" ]]; then
  echo "install-and-demo: no renderer at $renderer; build it first (cmake --build $build)" >&2
  exit 1
fi

# install_bundle BUNDLE DIR: copies BUNDLE beside the old one in DIR first and
# swaps it in, so that a failed copy leaves the previous installation working.
staging_dirs=()
trap 'rm -rf "${staging_dirs[@]}"' EXIT
install_bundle() {
  local dir="$2" base
  base="$(basename "$1")"
  mkdir -p "$dir"
  local staging
  staging="$(mktemp -d "$dir/.install.XXXXXX")"
  staging_dirs+=("$staging")
  cp -R "$1" "$staging/"
  rm -rf "${dir:?}/$base"
  mv "$staging/$base" "$dir/$base"
  echo "Installed the plug-in: $dir/$base"
}
install_bundle "$bundle" "$HOME/.vst3"
install_bundle "$lv2_bundle" "$HOME/.lv2"

# The factory presets, where VST3 hosts list a vendor's presets.
presets_dir="$HOME/.vst3/presets/Velmor/$name"
mkdir -p "$presets_dir"
cp "$build"/presets/*.vstpreset "$presets_dir/"
echo "Installed $(ls "$build"/presets/*.vstpreset | wc -l) factory presets: $presets_dir"
echo

mkdir -p "$demo_dir"
demo_dir="$(cd "$demo_dir" && pwd)"
echo "Mastering the demo programme into $demo_dir"
echo
# No --plugin: the renderer loads the copy in ~/.vst3, as a DAW would. The
# master is delivered for streaming: -14 LUFS, true peak at most -1 dBTP.
"$renderer" -o "$demo_dir" --target-lufs -14 --ceiling -1 --report "$demo_dir/demo-mastered.png"
echo "Listen: $demo_dir/demo-original.wav and $demo_dir/demo-mastered.wav"
echo "Report: $demo_dir/demo-mastered.png"
