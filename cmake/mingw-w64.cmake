# Cross-build of the Windows executables with Debian's mingw-w64 (package g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DCMAKE_BUILD_TYPE=Release -DPRX_TESTS=OFF -DPRX_BENCH=OFF
#   cmake --build build-windows --target prx2sdf gablev14
# gives build-windows/bin/PRX2SDF.EXE and GABLEV14.EXE, linked statically so that an office
# copies one file and needs no run-time libraries beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PRX_MINGW_PREFIX x86_64-w64-mingw32)
# The posix variant is preferred when installed (it is the one with the full C++ threads
# library); the win32 variant builds these programs just as well.
find_program(PRX_MINGW_CXX NAMES ${PRX_MINGW_PREFIX}-g++-posix ${PRX_MINGW_PREFIX}-g++ REQUIRED)
set(CMAKE_CXX_COMPILER ${PRX_MINGW_CXX})
set(CMAKE_RC_COMPILER ${PRX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PRX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable: the C and C++ run-time and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")  # no symbol tables in the copy handed out
