#!/usr/bin/env bash
# Installs what building and testing glidebar needs, where it is missing.
# Sourced by run-example and run-tests; safe to run again.
set -euo pipefail

# groff-base checks the manual pages, dpkg-dev gives the .deb its dependencies.
glidebar_packages=(cmake g++ make libgtest-dev libpng-dev libgif-dev strace time groff-base dpkg-dev)

glidebar_missing=()
for pkg in "${glidebar_packages[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || glidebar_missing+=("$pkg")
done
if ((${#glidebar_missing[@]} > 0)); then
  echo "installing: ${glidebar_missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq "${glidebar_missing[@]}" >/dev/null
fi

glidebar_jobs=$(nproc 2>/dev/null || echo 2)
