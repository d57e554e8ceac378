# Cross build for Debian 12 on arm64 or armhf with Debian's cross compilers:
# SKERROW_CROSS_ARCH (arm64 or armhf) and SKERROW_SYSROOT (made by
# .ci/cross-sysroot.sh) come from the command line or the environment.
if(NOT SKERROW_CROSS_ARCH)
    set(SKERROW_CROSS_ARCH $ENV{SKERROW_CROSS_ARCH})
endif()
if(NOT SKERROW_SYSROOT)
    set(SKERROW_SYSROOT $ENV{SKERROW_SYSROOT})
endif()
if(SKERROW_CROSS_ARCH STREQUAL "arm64")
    set(triple aarch64-linux-gnu)
    set(CMAKE_SYSTEM_PROCESSOR aarch64)
    set(qemu qemu-aarch64-static)
elseif(SKERROW_CROSS_ARCH STREQUAL "armhf")
    set(triple arm-linux-gnueabihf)
    set(CMAKE_SYSTEM_PROCESSOR arm)
    set(qemu qemu-arm-static)
else()
    message(FATAL_ERROR "SKERROW_CROSS_ARCH must be arm64 or armhf")
endif()
set(CMAKE_SYSTEM_NAME Linux)
# armhf's g++ notes at every std::initializer_list argument that GCC 7.1
# changed how it is passed; everything here is built by GCC 12.
if(SKERROW_CROSS_ARCH STREQUAL "armhf")
    set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
endif()
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
# Headers and libraries from the unpacked packages; the compilers' own C and
# C++ libraries from /usr/${triple}.
set(CMAKE_FIND_ROOT_PATH ${SKERROW_SYSROOT} /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${triple})
# The sysroot's libraries find their own dependencies there when linking.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,-rpath-link,${SKERROW_SYSROOT}/usr/lib/${triple} -Wl,-rpath-link,${SKERROW_SYSROOT}/lib/${triple}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${CMAKE_EXE_LINKER_FLAGS_INIT})
# Qt's build tools (moc) from the host's Qt.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# Test programs run under qemu-user with the sysroot as their root.
set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu};-L;${SKERROW_SYSROOT})
