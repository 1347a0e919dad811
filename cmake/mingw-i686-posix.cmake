# The same cross toolchain with the POSIX-threads flavour of the runtime, for the programs
# built on GoogleTest (which needs std::mutex).
set(MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
