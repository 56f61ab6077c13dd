# Cross-builds for 64-bit ARM Linux with Debian's aarch64-linux-gnu compiler against the arm64
# libraries of the multiarch tree (/usr/lib/aarch64-linux-gnu, installed by
# `scripts/deps.sh --aarch64`). Test programs run under qemu's user-mode emulation, which finds the
# arm64 loader and libraries in the same tree, so ctest in the cross tree runs the suite as it is.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# pkg-config must see the arm64 .pc files only, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Programs that run during the build (none yet, beyond the tests) are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

find_program(TREPHINE_QEMU_AARCH64 qemu-aarch64)
if(TREPHINE_QEMU_AARCH64)
  # `-L /`: the arm64 loader is /lib/ld-linux-aarch64.so.1 of the host's multiarch tree.
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TREPHINE_QEMU_AARCH64};-L;/")
endif()
