# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the POSIX
# threads flavour, which std::thread and std::mutex need).
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
#
# scripts/build-windows.sh does this with the options the plug-ins need.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NIMB_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NIMB_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NIMB_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NIMB_MINGW_TRIPLET}-windres)

# Headers and libraries come from the MinGW sysroot only; programs that run
# during the build (juceaide) are the build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${NIMB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The C and C++ runtimes, winpthread and zlib go inside each binary, so a
# plug-in imports only DLLs every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs, where they are built, run through Wine.
find_program(NIMB_WINE_PROGRAM NAMES wine64 wine)
if(NIMB_WINE_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${NIMB_WINE_PROGRAM})
endif()
