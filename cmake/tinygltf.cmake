# tinygltf (Debian's libtinygltf-dev: one header, with nlohmann-json3-dev's
# JSON) for writing and reading glTF. Found here once for every user:
# MC_HAVE_TINYGLTF, and the target mc_tinygltf, which carries the headers and
# the library's one implementation (meshconvert/tinygltf_impl.cpp). Images
# are ours to decode and encode, so tinygltf's own image code is left out.
# Without the headers, what needs them steps aside.
find_path(MC_TINYGLTF_INCLUDE_DIR tiny_gltf.h)
find_path(MC_NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp)
if(MC_TINYGLTF_INCLUDE_DIR AND MC_NLOHMANN_JSON_INCLUDE_DIR)
  set(MC_HAVE_TINYGLTF ON)
  add_library(mc_tinygltf STATIC ${PROJECT_SOURCE_DIR}/meshconvert/tinygltf_impl.cpp)
  target_include_directories(mc_tinygltf SYSTEM PUBLIC ${MC_TINYGLTF_INCLUDE_DIR} ${MC_NLOHMANN_JSON_INCLUDE_DIR})
  target_compile_definitions(mc_tinygltf PUBLIC TINYGLTF_NO_STB_IMAGE TINYGLTF_NO_STB_IMAGE_WRITE
                                                TINYGLTF_NO_EXTERNAL_IMAGE)
else()
  set(MC_HAVE_TINYGLTF OFF)
  message(STATUS "tinygltf not found: meshconvert and glTF input are not built (scripts/setup.sh installs libtinygltf-dev)")
endif()
