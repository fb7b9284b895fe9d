# buildpresets.sh - sourced by the scripts here: configures and builds CMake presets quietly
#   buildpresets PRESET...

buildpresets() {
  local preset
  for preset in "$@"; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)" >/dev/null
  done
}
