/*
 * Builds one small scene twice, once as a text literal and once as a binary token stream. Both
 * hold the same objects and values in the same order, so a change to one needs the same change in
 * the other. The text version also carries comments, mixed separators and nested data of no use to
 * the mesh.
 */
#include "tests/xfile/x_fixtures.h"

#include "tests/xfile/x_test_util.h"

std::string QuadText() {
  return "xof 0303txt 0032\r\n"
         "# exported for the tests\r\n"
         "template Unused {\r\n <11111111-2222-3333-4444-555555555555>\r\n DWORD x;\r\n [...]\r\n}\r\n"
         "Header { 1; 0; 1; }\r\n"
         "Material Red {\r\n\t1.000000;0.000000;0.000000;1.000000;;\r\n\t8.0;\r\n\t0.5;0.5;0.5;;\r\n"
         "\t0.0;0.0;0.0;;\r\n\tTextureFilename { \"..\\\\maps\\\\red.bmp\"; }\r\n}\r\n"
         "Frame 294 {\r\n"
         "  FrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }\r\n"
         "  Mesh Quad { // positions, then faces\r\n"
         "    4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;\r\n"
         "    2; 4;0,1,2,3;, 3;0,2,3;;\r\n"
         "    MeshNormals { 2; 0;0;1;, 0;0;-1;; 2; 4;0,0,0,0;, 3;1,1,1;; }\r\n"
         "    MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }\r\n"
         "    AnimationKey { 0; 1; 0; 3; 0,0,0;;; { Nested { 1; } } }\r\n"
         "    MeshMaterialList { 2; 2; 0, 1;; { Red }\r\n"
         "      Material Blue { 0;0;1;1;; 1; 0;0;0;; 0;0;0;; }\r\n"
         "    }\r\n"
         "  }\r\n"
         "}\r\n";
}

std::string QuadBinary(int floatBits) {
  XBinWriter w(floatBits);
  w.Code(31).Name("Unused").Open().Code(5).Raw(std::string(16, '\x11')).Code(41).Name("x").Code(20).Close();
  // One float list runs across four members: 1,0,0,1 is the colour, 8 the power, then three values
  // each for the specular and emissive colours.
  w.Name("Material").Name("Red").Open().Floats({1, 0, 0, 1, 8, 0.5, 0.5, 0.5, 0, 0, 0});
  w.Name("TextureFilename").Open().String("..\\maps\\red.bmp").Close().Close();  // binary strings are not escaped
  w.Name("Frame").Name("294").Open();
  w.Name("FrameTransformMatrix").Open().Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).Close();
  // The positions span two float lists; the faces run on in one integer list.
  w.Name("Mesh").Name("Quad").Open().Integer(4).Floats({0, 0, 0, 1, 0}).Floats({0, 1, 1, 0, 0, 1, 0});
  w.Ints({2, 4, 0, 1, 2, 3, 3, 0, 2, 3});
  // Two normals, then the face list again with normal indices: the quad uses normal 0 and the
  // triangle normal 1. Vertices 0, 2 and 3 are therefore needed with both normals, which makes 4 +
  // 3 = 7 vertices.
  w.Name("MeshNormals").Open().Ints({2}).Floats({0, 0, 1, 0, 0, -1}).Ints({2, 4, 0, 0, 0, 0, 3, 1, 1, 1}).Close();
  w.Name("MeshTextureCoords").Open().Ints({4}).Floats({0, 0, 1, 0, 1, 1, 0, 1}).Close();
  w.Name("MeshMaterialList").Open().Ints({2, 2, 0, 1}).Open().Name("Red").Close();
  w.Name("Material").Name("Blue").Open().Floats({0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}).Close();
  w.Close().Close().Close();
  return w.File();
}
