#!/usr/bin/env bash
# Installs the built VST3 bundle into ~/.vst3, where DAWs look for it, and
# masters the built-in demo programme through the installed copy.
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
renderer="$build/tools/render/velvet-render"

if [[ ! -d "$bundle" ]]; then
  echo "install-and-demo: no bundle at $bundle; build it first (cmake --build $build)" >&2
  exit 1
fi
if [[ ! -x "$renderer" ]]; then
  echo "install-and-demo: no renderer at $renderer; build it first (cmake --build $build)" >&2
  exit 1
fi

vst3_dir="$HOME/.vst3"
installed="$vst3_dir/$name.vst3"
mkdir -p "$vst3_dir"

# Copy beside the old bundle first and swap it in, so that a failed copy
# leaves the previous installation working.
staging="$(mktemp -d "$vst3_dir/.install.XXXXXX")"
trap 'rm -rf "$staging"' EXIT
cp -R "$bundle" "$staging/"
rm -rf "$installed"
mv "$staging/$name.vst3" "$installed"
echo "Installed the plug-in: $installed"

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
