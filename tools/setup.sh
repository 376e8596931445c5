#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and testing glidebar needs, where it is missing.
# Sourced by run-example, run-tests, fuzz/run and .ci/run; safe to run again.
set -euo pipefail

# groff-base checks the manual pages, dpkg-dev gives the .deb its dependencies,
# python3 runs the font tools' tests. ripview's window takes SDL2, and its
# terminal libchafa (found through pkg-config); the window's tests run an X
# server of their own (xvfb), take its screenshots (imagemagick) and type
# into it (xdotool); the terminal's read it back from tmux, from
# libsixel-bin's sixel2png, and from xterm under Xvfb (x11-apps for xwd).
# ripview calls telnet:// boards through libtelnet and ssh:// boards through
# libssh, and runs lrzsz's rz and sz for a board's file transfers; the call
# tests run a real telnetd (inetutils-telnetd) and a real sshd with
# ssh-keygen and ssh-agent (openssh-server, openssh-client).
glidebar_packages=(cmake g++ make libgtest-dev libpng-dev libgif-dev strace time groff-base dpkg-dev python3
                   pkg-config libsdl2-dev libchafa-dev tmux libsixel-bin xvfb xterm x11-apps imagemagick xdotool
                   libtelnet-dev libssh-dev inetutils-telnetd openssh-server openssh-client lrzsz)

# Installs those of the named Debian packages that are missing; the package
# lists are brought up to date once, before the first install.
glidebar_install() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
  done
  ((${#missing[@]} > 0)) || return 0
  echo "installing: ${missing[*]}"
  local sudo_cmd=()
  if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "${glidebar_apt_updated:-}" ]; then
    "${sudo_cmd[@]}" apt-get update -qq
    export glidebar_apt_updated=1
  fi
  "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}

glidebar_install "${glidebar_packages[@]}"

glidebar_jobs=$(nproc 2>/dev/null || echo 2)
