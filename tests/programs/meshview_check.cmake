# meshview's headless outputs, as files: numbered frames, a picture's size,
# a set named by name or by index, a contact sheet's layout.
#   cmake -DMESHVIEW=path -DMODEL=animated.x -DSTILL=still.x -DWORK=dir -P meshview_check.cmake
function(run)
  execute_process(COMMAND ${MESHVIEW} ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "meshview ${ARGN}: exit ${rc}: ${err}")
  endif()
endfunction()

# Width and height from a PNG's header.
function(png_size file out)
  file(READ ${file} hex OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING ${hex} 0 8 w)
  string(SUBSTRING ${hex} 8 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  set(${out} "${w}x${h}" PARENT_SCOPE)
endfunction()

function(expect what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}: ${actual}, expected ${expected}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK}/meshview_out)
run(--headless ${MODEL} --frames 3 --step 700 --out ${WORK}/meshview_out/frames --size 96x64)
file(GLOB frames ${WORK}/meshview_out/frames/*.png)
list(LENGTH frames count)
expect("frames written" ${count} 3)
png_size(${WORK}/meshview_out/frames/frame_00002.png size)
expect("frame size" ${size} 96x64)
file(SHA256 ${WORK}/meshview_out/frames/frame_00000.png first)
file(SHA256 ${WORK}/meshview_out/frames/frame_00001.png second)
if(first STREQUAL second)
  message(FATAL_ERROR "frames 0 and 1 of a playing set are the same picture")
endif()

# --frames plays the first set from --time: its second frame is the set at 700 ms.
run(--headless ${MODEL} --anim 0 --time 700 --out ${WORK}/meshview_out/by_index.png --size 96x64)
file(SHA256 ${WORK}/meshview_out/by_index.png by_index)
expect("the set at 700 ms, by index" ${by_index} ${second})
run(--headless ${MODEL} --anim ${SET_NAME} --time 700.0 --out ${WORK}/meshview_out/by_name.png --size 96x64)
file(SHA256 ${WORK}/meshview_out/by_name.png by_name)
expect("the set at 700 ms, by name" ${by_name} ${second})

run(--headless ${MODEL} --out ${WORK}/meshview_out/default.png)
png_size(${WORK}/meshview_out/default.png size)
expect("default picture size" ${size} 640x480)

# Three files: two columns of 200 x 150 cells, two rows.
run(--headless --out ${WORK}/meshview_out/sheet.png ${MODEL} ${STILL} ${MODEL})
png_size(${WORK}/meshview_out/sheet.png size)
expect("contact sheet size" ${size} 400x300)
