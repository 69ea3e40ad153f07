#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs the Debian packages that are
# missing, then configures and builds into the given build folder.
# Usage: scripts/setup.sh BUILD_DIR [extra cmake options...]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift

packages=(cmake ninja-build g++ ccache qt6-base-dev qt6-translations-l10n libgl-dev
          googletest libgtest-dev xvfb xauth xclip desktop-file-utils lintian dpkg-dev file
          libglib2.0-bin strace)
"$root/scripts/install-packages.sh" "${packages[@]}"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja "$@"
fi
cmake --build "$build"
