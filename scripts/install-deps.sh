#!/usr/bin/env bash
# Installs the packages the build and the tests need (Debian). Runs as root,
# or through sudo when available; does nothing for packages already present.
# firebird3.0-server gives the server program the server tests run as a
# child process of their own (on the loopback address, with a configuration
# and security database in a temporary folder); its system service is not
# used.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libcrypto++-dev python3 python3-dbf
          python3-dbfread firebird3.0-server-core firebird3.0-server libfbclient2 firebird-dev firebird3.0-utils
          qt6-base-dev libgl-dev xvfb xauth systemd clang libclang-rt-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q "${missing[@]}"
