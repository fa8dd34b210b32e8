# The libraries of the browser build, included by the top-level CMakeLists
# in place of the desktop's pkg-config look-ups.
#   MC_ZLIB_SOURCE_DIR  zlib's source (web/build.sh unpacks Debian's there)
#   MC_WEB_THREADS      ON: the device's worker threads (needs -pthread everywhere)
set(MC_ZLIB_SOURCE_DIR "" CACHE PATH "zlib source folder")
option(MC_WEB_THREADS "Browser build with threads (SharedArrayBuffer; the server must isolate the page)" OFF)
if(NOT EXISTS ${MC_ZLIB_SOURCE_DIR}/inflate.c)
  message(FATAL_ERROR "MC_ZLIB_SOURCE_DIR does not hold zlib's source (web/build.sh fetches it)")
endif()

# What the toolchain's C++ library lacks of C++20, supplied to every file.
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/web/cxx20_compat.h")

# SSE2 paths through the WebAssembly SIMD headers; the same bits as the
# desktop's lanes.
add_compile_options(-msimd128 -msse2)
if(MC_WEB_THREADS)
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()

set(MC_ZLIB_FILES adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil)
list(TRANSFORM MC_ZLIB_FILES PREPEND ${MC_ZLIB_SOURCE_DIR}/)
list(TRANSFORM MC_ZLIB_FILES APPEND .c)
add_library(mc_zlib STATIC ${MC_ZLIB_FILES})
target_include_directories(mc_zlib SYSTEM PUBLIC ${MC_ZLIB_SOURCE_DIR})
target_compile_options(mc_zlib PRIVATE -w)

# stb's headers are plain C; the toolchain looks only in its own sysroot.
find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# tinygltf and its JSON library are headers straight in /usr/include, which
# the toolchain may not search (the host's C headers would shadow its own):
# copies of just them, for cmake/tinygltf.cmake to find.
if(EXISTS /usr/include/tiny_gltf.h AND EXISTS /usr/include/nlohmann/json.hpp)
  set(MC_WEB_TINYGLTF_DIR ${CMAKE_BINARY_DIR}/tinygltf-headers)
  file(COPY /usr/include/tiny_gltf.h /usr/include/nlohmann DESTINATION ${MC_WEB_TINYGLTF_DIR})
  set(MC_TINYGLTF_INCLUDE_DIR ${MC_WEB_TINYGLTF_DIR} CACHE PATH "tiny_gltf.h's folder" FORCE)
  set(MC_NLOHMANN_JSON_INCLUDE_DIR ${MC_WEB_TINYGLTF_DIR} CACHE PATH "nlohmann/json.hpp's folder" FORCE)
endif()
