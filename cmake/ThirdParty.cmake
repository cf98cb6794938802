# Third-party code comes from Debian's packages, never from this repository:
# header-only nlohmann json from /usr/include, and for the Windows build the
# Debian sources of pugixml and zlib (unpacked by scripts/setup.sh) and
# googletest (/usr/src/googletest), compiled here for the target.

# nlohmann json: point at its own folder only; -I/usr/include would pull glibc
# headers into the cross build.
set(MIREL_JSON_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${MIREL_JSON_INCLUDE})
if(NOT EXISTS ${MIREL_JSON_INCLUDE}/nlohmann)
  file(CREATE_LINK /usr/include/nlohmann ${MIREL_JSON_INCLUDE}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json_headers INTERFACE)
target_include_directories(nlohmann_json_headers SYSTEM INTERFACE ${MIREL_JSON_INCLUDE})

function(mirel_find_source out pattern)
  file(GLOB found LIST_DIRECTORIES true "${MIREL_DEPS_DIR}/${pattern}")
  list(SORT found)
  list(LENGTH found n)
  if(n EQUAL 0)
    message(FATAL_ERROR "${pattern} not found in ${MIREL_DEPS_DIR}: run scripts/setup.sh first")
  endif()
  list(GET found -1 dir)
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# pugixml and zlib (with minizip) are compiled for the target and natively alike: the UI
# toolkit's pure layer reads layouts and archives in native unit tests too. zip.c is
# only for tests that build archives; the program links nothing of it.
mirel_find_source(PUGIXML_DIR "pugixml-*")
add_library(pugixml STATIC ${PUGIXML_DIR}/src/pugixml.cpp)
target_include_directories(pugixml SYSTEM PUBLIC ${PUGIXML_DIR}/src)
# Without its std::string and stream interfaces: their calls into std::istream and
# std::ostream would link libstdc++'s iostreams and every locale facet (about half a
# megabyte) into a program that never uses them. Without exceptions too: pugixml reports
# every failure in its results (XPath included), allocates with malloc and calls no code
# of ours, so no exception ever passes through it. In its compact form, whose nodes and
# attributes take a fraction of the memory (pointers stored as offsets): a component list
# of 100,000 entries costs tens of megabytes less, on x86_64 most of all.
target_compile_definitions(pugixml PUBLIC PUGIXML_NO_STL PUGIXML_NO_EXCEPTIONS PUGIXML_COMPACT)
target_compile_options(pugixml PRIVATE -fno-exceptions)

# The i686 linker keeps every function that has a DWARF unwind entry (its script marks
# .eh_frame KEEP), so --gc-sections drops nothing of a library compiled with them. The
# libraries no exception passes through are compiled without, and their unused parts
# (pugixml's XPath and writers, zlib's deflate and gz files) leave the program. x86_64
# keeps its unwind tables: Windows needs them there to unwind any frame.
if(MINGW AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_options(pugixml PRIVATE -fno-asynchronous-unwind-tables)
  set(MIREL_C_NO_UNWIND_TABLES -fno-asynchronous-unwind-tables)
endif()

mirel_find_source(ZLIB_DIR "zlib-*")
set(ZLIB_SOURCES adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c
    gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c)
list(TRANSFORM ZLIB_SOURCES PREPEND ${ZLIB_DIR}/)
add_library(zlib STATIC ${ZLIB_SOURCES}
    ${ZLIB_DIR}/contrib/minizip/unzip.c ${ZLIB_DIR}/contrib/minizip/ioapi.c)
target_include_directories(zlib SYSTEM PUBLIC ${ZLIB_DIR} ${ZLIB_DIR}/contrib/minizip)
target_compile_definitions(zlib PRIVATE NOCRYPT NOUNCRYPT)
target_compile_options(zlib PRIVATE -w ${MIREL_C_NO_UNWIND_TABLES})
add_library(minizip_zip STATIC ${ZLIB_DIR}/contrib/minizip/zip.c)
target_link_libraries(minizip_zip PUBLIC zlib)
target_compile_definitions(minizip_zip PRIVATE NOCRYPT NOUNCRYPT)
target_compile_options(minizip_zip PRIVATE -w)

# googletest from Debian's source, compiled with the build's own flags (the target's, or
# natively the sanitizers').
if(MIREL_BUILD_TESTS)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
