#!/usr/bin/env bash
# Installs the Debian packages KestaDsk needs (only those missing) and builds two trees:
# build/release (RelWithDebInfo, everything) and build/asan (Debug, core only, sanitisers).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    qt6-base-dev qt6-translations-l10n libsqlite3-dev zlib1g-dev libdeflate-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    cmake ninja-build g++ pkg-config ccache
    fonts-noto-cjk desktop-file-utils shared-mime-info xvfb xauth locales
    clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    SUDO=""
    [[ $(id -u) -eq 0 ]] || SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
fi

# Locales the tests switch to (a German C locale must not change number text).
if ! locale -a 2>/dev/null | grep -qi '^ja_JP.utf8$' || ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
    SUDO=""
    [[ $(id -u) -eq 0 ]] || SUDO="sudo"
    for l in "ja_JP.UTF-8 UTF-8" "de_DE.UTF-8 UTF-8"; do
        grep -qx "$l" /etc/locale.gen 2>/dev/null || echo "$l" | $SUDO tee -a /etc/locale.gen >/dev/null
    done
    $SUDO locale-gen >/dev/null
fi

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
jobs=$(nproc)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$jobs"

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKESTA_BUILD_UI=OFF -DKESTA_SANITIZE=ON -DKESTA_BUILD_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs"
