# Cross build for 64-bit Windows with Debian's mingw-w64: the same sources, for machines
# whose Wine can start only 64-bit programs.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
