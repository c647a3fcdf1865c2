#!/usr/bin/env bash
# Installs the Debian packages KVTW needs that are missing: "run" for building and running the
# program, "package" for that and building its Debian package (scripts/package.sh), "test" for
# all of that and everything the tests, sanitizer builds and fuzzers use.
set -euo pipefail

what="${1:-run}"
# fonts-wqy-microhei: Chinese, Japanese and Korean characters for the VT emulation's font, which
# falls back to it where DejaVu Sans Mono has no glyph.
packages=(cmake g++ make pkg-config zlib1g-dev libtelnet-dev libssh-dev libssl-dev libutf8proc-dev qt6-base-dev console-data fonts-dejavu-core
          fonts-wqy-microhei)
# dpkg-dev: dpkg-shlibdeps, which finds the package's dependencies; file: how cpack finds the
# programs to give it; ncurses-bin: tic, for the compiled terminal description.
if [ "$what" = package ] || [ "$what" = test ]; then
  packages+=(dpkg-dev file ncurses-bin binutils)
fi
# groff-base: the check of the manual pages; openssh-server and openssh-client: the sshd the SSH
# line's tests start, and ssh-keygen for its keys.
if [ "$what" = test ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang clang-format libclang-rt-dev lrzsz git
             dialog nano less libvterm-dev groff-base
             openssh-server openssh-client)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" </dev/null
