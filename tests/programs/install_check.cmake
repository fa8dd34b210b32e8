# The installed tree as a user gets it: installed under a fresh prefix,
# keyframe_mesh finds its model in the data folder and draws it without a
# warning.
#   cmake -DBUILD=build-dir -DPREFIX=dir -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install: ${rc}: ${err}")
endif()
if(EXISTS ${PREFIX}/bin/frame0.x OR NOT EXISTS ${PREFIX}/share/meshcraft/frame0.x)
  message(FATAL_ERROR "the model is not in ${PREFIX}/share/meshcraft alone")
endif()
execute_process(COMMAND ${PREFIX}/bin/keyframe_mesh --headless --frames 3 --step 40 --out ${PREFIX}/frames
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT EXISTS ${PREFIX}/frames/frame_00002.png)
  message(FATAL_ERROR "installed keyframe_mesh: exit ${rc}: ${err}")
endif()
