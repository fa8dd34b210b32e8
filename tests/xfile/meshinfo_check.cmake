# Runs meshinfo on a small file of its own and checks its output and exit
# codes: 0 with key: value lines, 1 with a located reason, 2 for bad usage.
#   cmake -DMESHINFO=path/to/meshinfo -DWORK=dir -P meshinfo_check.cmake
function(expect_exit code rc what)
  if(NOT rc EQUAL code)
    message(FATAL_ERROR "meshinfo: exit ${rc} ${what}, expected ${code}")
  endif()
endfunction()

function(expect_text text in)
  string(FIND "${in}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "meshinfo: no '${text}' in:\n${in}")
  endif()
endfunction()

file(WRITE ${WORK}/quad.x "xof 0303txt 0032\nMesh { 4; 0;0;0;, 2;0;0;, 2;1;0;, 0;1;-3;;\n"
  "2; 3;0,1,2;, 3;0,2,3;;\nMeshMaterialList { 2; 2; 1, 1;;\n"
  "Material { 1;0.5;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"a b.bmp\"; } }\n"
  "Material { 0;0;1;1;; 0; 0;0;0;; 0;0;0;; } } }\n")
file(WRITE ${WORK}/broken.x "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n1; 3;0,1,7;; }\n")

execute_process(COMMAND ${MESHINFO} ${WORK}/quad.x RESULT_VARIABLE rc OUTPUT_VARIABLE out)
expect_exit(0 "${rc}" "for a good file")
foreach(line "format: txt" "float_bits: 32" "vertices: 4" "triangles: 2" "fvf: 0x2" "subsets: 1" "materials: 2"
             "bbox: 0 0 -3 2 1 0" "material 0: diffuse=1,0.5,0,1 texture=a b.bmp" "material 1: diffuse=0,0,1,1 texture="
             "subset 1: triangles=2")
  expect_text("${line}\n" "${out}")
endforeach()

expect_text("animation sets: 0\nbones: 0\n" "${out}")

# Two sets, one at the default rate of 4800 ticks a second; a skin naming two bones; a stray brace at the end.
file(WRITE ${WORK}/animated.x "xof 0303txt 0032\nFrame Hip { Frame Knee { } Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n"
  "1; 3;0,1,2;;\nSkinWeights { \"Hip\"; 1; 0; 1; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n"
  "SkinWeights { \"Knee\"; 1; 1; 1; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } } }\n"
  "AnimationSet Walk { Animation { {Hip} AnimationKey { 2; 2; 0; 3; 0,0,0;;, 2400; 3; 1,0,0;;; } }\n"
  "Animation { {Knee} AnimationKey { 1; 1; 96; 3; 1,1,1;;; } } }\nAnimationSet { }\n}\n")
execute_process(COMMAND ${MESHINFO} ${WORK}/animated.x RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_exit(0 "${rc}" "for an animated file")
foreach(line "animation sets: 2" "animation 0: name=Walk keys=3 duration_ms=500 frames=2"
             "animation 1: name= keys=0 duration_ms=0 frames=0" "bones: 2")
  expect_text("${line}\n" "${out}")
endforeach()
expect_text("animated.x: warning: line 9: '}' after the last object ignored" "${err}")

# Positions beyond a float's range: no box, rather than an inverted one.
file(WRITE ${WORK}/unbounded.x "xof 0303txt 0032\nMesh { 3; 1e39;0;0;, 0;-1e39;0;, 0;0;1e39;;\n1; 3;0,1,2;; }\n")
execute_process(COMMAND ${MESHINFO} ${WORK}/unbounded.x RESULT_VARIABLE rc OUTPUT_VARIABLE out)
expect_exit(0 "${rc}" "for a file without finite positions")
expect_text("bbox: no finite positions\n" "${out}")

# A stray brace between the frames and the set: one warning, and the set is read.
file(WRITE ${WORK}/stray.x "xof 0303txt 0032\nFrame Hip { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n1; 3;0,1,2;; } }\n}\n"
  "AnimationSet Walk { Animation { {Hip} AnimationKey { 2; 2; 0; 3; 0,0,0;;, 2400; 3; 1,0,0;;; } } }\n")
execute_process(COMMAND ${MESHINFO} ${WORK}/stray.x RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_exit(0 "${rc}" "for a stray brace between objects")
expect_text("animation 0: name=Walk keys=2 duration_ms=500 frames=1\n" "${out}")
expect_text("stray.x: warning: line 4: '}' without an object to close ignored" "${err}")

# Weights naming a vertex past the mesh: dropped with a warning, the mesh and its bone kept.
file(WRITE ${WORK}/pastmesh.x "xof 0303txt 0032\nFrame Hip { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n1; 3;0,1,2;;\n"
  "SkinWeights { \"Hip\"; 2; 0, 9; 1, 1; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } } }\n")
execute_process(COMMAND ${MESHINFO} ${WORK}/pastmesh.x RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_exit(0 "${rc}" "for weights past the mesh")
expect_text("vertices: 3\n" "${out}")
expect_text("bones: 1\n" "${out}")
expect_text("pastmesh.x: warning: line 4: SkinWeights of 'Hip': 1 of 2 weights name vertices past the 3 of the mesh (the first 9); dropped"
            "${err}")

execute_process(COMMAND ${MESHINFO} ${WORK}/broken.x RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_exit(1 "${rc}" "for a broken file")
expect_text("broken.x: line 3: Mesh: face 0 index 7 out of range (3 vertices)" "${err}")

execute_process(COMMAND ${MESHINFO} RESULT_VARIABLE rc ERROR_VARIABLE err)
expect_exit(2 "${rc}" "without arguments")
expect_text("usage: meshinfo" "${err}")
