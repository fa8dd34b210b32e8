# The libraries of the browser build, included by the top-level CMakeLists
# in place of the desktop's pkg-config look-ups.
#   MC_ZLIB_SOURCE_DIR  zlib's source (web/build.sh unpacks Debian's there)
#   MC_PNG_SOURCE_DIR   libpng's source (likewise)
#   MC_WEB_THREADS      ON: the device's worker threads (needs -pthread everywhere)
set(MC_ZLIB_SOURCE_DIR "" CACHE PATH "zlib source folder")
set(MC_PNG_SOURCE_DIR "" CACHE PATH "libpng source folder")
option(MC_WEB_THREADS "Browser build with threads (SharedArrayBuffer; the server must isolate the page)" OFF)
if(NOT EXISTS ${MC_ZLIB_SOURCE_DIR}/inflate.c)
  message(FATAL_ERROR "MC_ZLIB_SOURCE_DIR does not hold zlib's source (web/build.sh fetches it)")
endif()
if(NOT EXISTS ${MC_PNG_SOURCE_DIR}/png.c)
  message(FATAL_ERROR "MC_PNG_SOURCE_DIR does not hold libpng's source (web/build.sh fetches it)")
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

# libpng with its default configuration (the prebuilt pnglibconf.h) and no
# hand-written SIMD paths: the desktop's PNG reader and writer compile
# against it unchanged.
set(MC_PNG_FILES png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite
                 pngwtran pngwutil)
list(TRANSFORM MC_PNG_FILES PREPEND ${MC_PNG_SOURCE_DIR}/)
list(TRANSFORM MC_PNG_FILES APPEND .c)
set(MC_PNG_CONFIG_DIR ${CMAKE_BINARY_DIR}/libpng-config)
configure_file(${MC_PNG_SOURCE_DIR}/scripts/pnglibconf.h.prebuilt ${MC_PNG_CONFIG_DIR}/pnglibconf.h COPYONLY)
add_library(mc_png STATIC ${MC_PNG_FILES})
target_include_directories(mc_png SYSTEM PUBLIC ${MC_PNG_SOURCE_DIR} ${MC_PNG_CONFIG_DIR})
target_compile_definitions(mc_png PRIVATE PNG_ARM_NEON_OPT=0 PNG_INTEL_SSE_OPT=0)
target_compile_options(mc_png PRIVATE -w)
target_link_libraries(mc_png PUBLIC mc_zlib)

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
