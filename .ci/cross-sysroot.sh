#!/usr/bin/env bash
# cross-sysroot.sh ARCH DIR: Debian 12's ARCH (arm64, armhf) packages that the
# cross build links against, unpacked into DIR/sysroot. apt runs with lists
# and a cache of its own under DIR, for ARCH only: the host's dpkg learns of
# no foreign architecture and installs nothing (a multiarch install would
# upgrade the host's libc along).
set -euo pipefail
arch=$1
dir=$(realpath -m "$2")
mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/debs" "$dir/sysroot"
apt_options=(-o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
    -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache"
    -o "Dir::State::Status=/dev/null" -o "Debug::NoLocking=1")
# What the libraries and tests need: GoogleTest and Qt Core with what they
# link against, and the C and C++ runtime libraries that qemu-user loads
# from the sysroot (the cross compilers link against their own copies).
packages=(libgtest-dev libgmock-dev qt6-base-dev libqt6core6 libqt6gui6 libqt6widgets6
    libqt6dbus6 libqt6network6 libqt6opengl6 libqt6openglwidgets6
    libicu72 libpcre2-16-0 libglib2.0-0 libdouble-conversion3 libb2-1 libzstd1 zlib1g
    libgomp1 libffi8 libmount1 libselinux1 libblkid1 libpcre2-8-0 libsystemd0 liblzma5
    liblz4-1 libgcrypt20 libgpg-error0 libcap2 nlohmann-json3-dev
    libc6 libstdc++6 libgcc-s1
    libgl-dev libglx-dev libopengl-dev libgl1 libglx0 libopengl0 libglvnd0 libegl-dev libegl1 libx11-dev
    qt6-base-dev-tools qmake6 libvulkan-dev libxkbcommon-dev libxkbcommon0)
if [ ! -f "$dir/lists/.updated" ]; then
    apt-get "${apt_options[@]}" update -qq
    touch "$dir/lists/.updated"
fi
(cd "$dir/debs" && apt-get "${apt_options[@]}" download -qq "${packages[@]/%/:$arch}")
for deb in "$dir"/debs/*.deb; do
    dpkg-deb -x "$deb" "$dir/sysroot"
done
echo "sysroot for $arch: $dir/sysroot ($(ls "$dir"/debs/*.deb | wc -l) packages)"
