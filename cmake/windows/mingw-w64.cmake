# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TX_MINGW}-windres)
set(CMAKE_AR ${TX_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TX_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# The dependencies' prefix (scripts/build-windows passes it).
if(DEFINED ENV{TX_WIN_PREFIX} AND NOT TX_WIN_PREFIX)
  set(TX_WIN_PREFIX $ENV{TX_WIN_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${TX_MINGW} ${TX_WIN_PREFIX})
set(CMAKE_PREFIX_PATH ${TX_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see only the Windows prefix.
set(ENV{PKG_CONFIG_LIBDIR} ${TX_WIN_PREFIX}/lib/pkgconfig:${TX_WIN_PREFIX}/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# One self-contained .exe each: no libstdc++/libgcc/winpthread DLLs to ship.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(TX_WINE NAMES wine)
if(TX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TX_WINE})
endif()
