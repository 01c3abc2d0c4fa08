#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine; skips what is there.
set -euo pipefail
cd "$(dirname "$0")/.."

want=(cmake g++ make pkg-config libasio-dev libgtest-dev googletest
      g++-mingw-w64-x86-64-posix chromium wine64 wine
      nginx-light wrk hyperfine xvfb xauth clang clang-format libclang-rt-14-dev curl python3
      fonts-noto-color-emoji nsis lintian desktop-file-utils dpkg-dev zip unzip iproute2)
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -f package-lock.json ]; then
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund
  fi
fi
