# The libraries of the browser build, included by the top-level CMakeLists
# in place of the desktop's pkg-config look-ups.
#   MC_ZLIB_SOURCE_DIR  zlib's source (web/build.sh unpacks Debian's there)
#   MC_PNG_SOURCE_DIR   libpng's source (likewise)
#   MC_JPEG_SOURCE_DIR  libjpeg-turbo's source (likewise)
#   MC_WEB_THREADS      ON: the device's worker threads (needs -pthread everywhere)
set(MC_ZLIB_SOURCE_DIR "" CACHE PATH "zlib source folder")
set(MC_PNG_SOURCE_DIR "" CACHE PATH "libpng source folder")
set(MC_JPEG_SOURCE_DIR "" CACHE PATH "libjpeg-turbo source folder")
option(MC_WEB_THREADS "Browser build with threads (SharedArrayBuffer; the server must isolate the page)" OFF)
if(NOT EXISTS ${MC_ZLIB_SOURCE_DIR}/inflate.c)
  message(FATAL_ERROR "MC_ZLIB_SOURCE_DIR does not hold zlib's source (web/build.sh fetches it)")
endif()
if(NOT EXISTS ${MC_PNG_SOURCE_DIR}/png.c)
  message(FATAL_ERROR "MC_PNG_SOURCE_DIR does not hold libpng's source (web/build.sh fetches it)")
endif()
if(NOT EXISTS ${MC_JPEG_SOURCE_DIR}/jdapimin.c)
  message(FATAL_ERROR "MC_JPEG_SOURCE_DIR does not hold libjpeg-turbo's source (web/build.sh fetches it)")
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

# libjpeg-turbo as Debian configures it (the libjpeg 6.2 interface,
# arithmetic coding, 8-bit samples), without its SIMD code: its headers made
# from the source's templates as its own build makes them.
function(mc_jpeg_headers dir)
  file(STRINGS ${MC_JPEG_SOURCE_DIR}/CMakeLists.txt line REGEX "^set\\(VERSION [0-9.]+\\)")
  string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" VERSION "${line}")
  file(STRINGS ${MC_JPEG_SOURCE_DIR}/CMakeLists.txt line REGEX "^set\\(COPYRIGHT_YEAR \"[0-9-]+\"\\)")
  string(REGEX MATCH "[0-9]+-[0-9]+" COPYRIGHT_YEAR "${line}")
  if(NOT VERSION OR NOT COPYRIGHT_YEAR)
    message(FATAL_ERROR "no version or copyright years in ${MC_JPEG_SOURCE_DIR}/CMakeLists.txt")
  endif()
  string(REPLACE "." ";" parts ${VERSION})
  list(GET parts 0 major)
  list(GET parts 1 minor)
  list(GET parts 2 revision)
  math(EXPR LIBJPEG_TURBO_VERSION_NUMBER "${major} * 1000000 + ${minor} * 1000 + ${revision}")
  set(JPEG_LIB_VERSION 62)
  set(BITS_IN_JSAMPLE 8)
  set(C_ARITH_CODING_SUPPORTED 1)
  set(D_ARITH_CODING_SUPPORTED 1)
  set(MEM_SRCDST_SUPPORTED 1)
  set(BUILD "emscripten")
  set(INLINE "__inline__ __attribute__((always_inline))")
  set(THREAD_LOCAL "__thread")
  set(CMAKE_PROJECT_NAME libjpeg-turbo)
  set(SIZE_T 4)
  set(HAVE_BUILTIN_CTZL 1)
  foreach(header jconfig jconfigint jversion)
    configure_file(${MC_JPEG_SOURCE_DIR}/${header}.h.in ${dir}/${header}.h)
  endforeach()
endfunction()
set(MC_JPEG_CONFIG_DIR ${CMAKE_BINARY_DIR}/libjpeg-config)
mc_jpeg_headers(${MC_JPEG_CONFIG_DIR})
set(MC_JPEG_FILES jcapimin jcapistd jccoefct jccolor jcdctmgr jchuff jcicc jcinit jcmainct jcmarker jcmaster jcomapi jcparam
    jcphuff jcprepct jcsample jctrans jdapimin jdapistd jdatadst jdatasrc jdcoefct jdcolor jddctmgr jdhuff jdicc jdinput
    jdmainct jdmarker jdmaster jdmerge jdphuff jdpostct jdsample jdtrans jerror jfdctflt jfdctfst jfdctint jidctflt
    jidctfst jidctint jidctred jquant1 jquant2 jutils jmemmgr jmemnobs jaricom jcarith jdarith jsimd_none)
list(TRANSFORM MC_JPEG_FILES PREPEND ${MC_JPEG_SOURCE_DIR}/)
list(TRANSFORM MC_JPEG_FILES APPEND .c)
add_library(mc_jpeg STATIC ${MC_JPEG_FILES})
target_include_directories(mc_jpeg SYSTEM PUBLIC ${MC_JPEG_SOURCE_DIR} ${MC_JPEG_CONFIG_DIR})
target_compile_options(mc_jpeg PRIVATE -w)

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
