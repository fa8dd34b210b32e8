// D3DXMesh (faces grouped by attribute, subset ranges, vertex copies) and
// the D3DX8 mesh calls the programs make.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <numeric>

#include "platform/device/d3d8.h"
#include "platform/util/d3dx8.h"
#include "tests/xfile/x_fixtures.h"

namespace {

// Four pixels a side are enough for the tests that never look at the picture.
Ref<Direct3DDevice8> TestDevice(UINT side = 4) { return CreateOffscreenDevice(side, side); }

// Builds a mesh straight from index and attribute lists, one attribute per face. T has to match
// `indexFormat`: uint16_t for D3DFMT_INDEX16, uint32_t for D3DFMT_INDEX32. A D3DFVF_XYZ vertex is
// three floats, hence 12 bytes; the positions are not filled in, as these tests only look at
// indices and bytes.
template <class T>
Ref<D3DXMesh> MakeMesh(Direct3DDevice8* device, DWORD indexFormat, const std::vector<T>& indices,
                       std::vector<uint32_t> attributes, UINT vertexCount = 12) {
  Ref<Direct3DVertexBuffer8> vb;
  Ref<Direct3DIndexBuffer8> ib;
  device->CreateVertexBuffer(vertexCount * 12, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb);
  device->CreateIndexBuffer(UINT(indices.size() * sizeof(T)), 0, indexFormat, D3DPOOL_MANAGED, &ib);
  D3DIndexBuffer8SetData(ib.get(), 0, UINT(indices.size() * sizeof(T)), 0, indices.data());
  return MakeRef<D3DXMesh>(device, D3DFVF_XYZ, vertexCount, vb, ib, std::move(attributes));
}

// Reads the index buffer as the mesh left it after construction, which is where a changed face
// order shows. T must be the type the mesh was made with.
template <class T>
std::vector<T> IndicesOf(const D3DXMesh& mesh) {
  const std::vector<uint8_t>& bytes = mesh.IndexBuffer()->bytes;
  std::vector<T> out(bytes.size() / sizeof(T));
  std::memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}

// The vertex range runs from the lowest index the subset uses to the highest, gaps included:
// indices 0, 1, 2, 6, 7, 8 give start 0 and count 9.
void ExpectSubset(const D3DXMesh::Subset& s, uint32_t attrib, uint32_t faceStart, uint32_t faceCount,
                  uint32_t vertexStart, uint32_t vertexCount) {
  EXPECT_EQ(s.attribId, attrib);
  EXPECT_EQ(s.faceStart, faceStart) << "attribute " << attrib;
  EXPECT_EQ(s.faceCount, faceCount) << "attribute " << attrib;
  EXPECT_EQ(s.vertexStart, vertexStart) << "attribute " << attrib;
  EXPECT_EQ(s.vertexCount, vertexCount) << "attribute " << attrib;
}

TEST(D3DXMeshSubsets, FacesSortedStablyByAttributeIntoContiguousRanges) {
  Ref<Direct3DDevice8> device = TestDevice();
  const std::vector<uint32_t> faces = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2, 3};
  // Faces 1 and 4 have attribute 0, face 3 has 1, faces 0 and 2 have 2, so the new order is 1, 4,
  // 3, 0, 2. Within an attribute the faces keep their old order.
  Ref<D3DXMesh> mesh = MakeMesh(device.get(), D3DFMT_INDEX32, faces, {2, 0, 2, 1, 0});
  EXPECT_EQ(IndicesOf<uint32_t>(*mesh), (std::vector<uint32_t>{3, 4, 5, 1, 2, 3, 9, 10, 11, 0, 1, 2, 6, 7, 8}));
  EXPECT_EQ(mesh->Attributes(), (std::vector<uint32_t>{0, 0, 1, 2, 2}));
  ASSERT_EQ(mesh->Subsets().size(), 3u);
  // Attribute 0 uses the indices 3, 4, 5 and 1, 2, 3, so its vertices start at 1 and span 5.
  ExpectSubset(mesh->Subsets()[0], 0, 0, 2, 1, 5);
  ExpectSubset(mesh->Subsets()[1], 1, 2, 1, 9, 3);
  ExpectSubset(mesh->Subsets()[2], 2, 3, 2, 0, 9);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(mesh->DrawSubset(1), D3D_OK);
  EXPECT_EQ(mesh->DrawSubset(7), D3D_OK);  // no such triangles: nothing drawn
  device->EndScene();
}

// Attribute values at or beyond the face count take the other way to sort:
// the same stable order.
TEST(D3DXMeshSubsets, LargeAttributeValuesSortTheSameWay) {
  Ref<Direct3DDevice8> device = TestDevice();
  const std::vector<uint32_t> faces = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2, 3};
  // The values rank as 2, 0, 2, 1, 0 did above, so the same index list is expected. 5 is exactly
  // the face count, and 4000000000 would turn negative and sort first if compared as a signed
  // 32-bit number.
  Ref<D3DXMesh> mesh = MakeMesh(device.get(), D3DFMT_INDEX32, faces, {4000000000u, 0, 4000000000u, 5, 0});
  EXPECT_EQ(IndicesOf<uint32_t>(*mesh), (std::vector<uint32_t>{3, 4, 5, 1, 2, 3, 9, 10, 11, 0, 1, 2, 6, 7, 8}));
  EXPECT_EQ(mesh->Attributes(), (std::vector<uint32_t>{0, 0, 5, 4000000000u, 4000000000u}));
}

// Two triangles, the left one of material 1 and the right one of material 0,
// drawn unlit with identity transforms onto an 8x8 back buffer.
TEST(D3DXMeshSubsets, DrawSubsetDrawsOnlyItsTriangles) {
  const std::string file =
      "xof 0303txt 0032\nMesh { 6; -1;-1;0.5;, -1;1;0.5;, -0.1;0;0.5;, 1;-1;0.5;, 1;1;0.5;, 0.1;0;0.5;;\n"
      "2; 3;0,1,2;, 3;3,4,5;; MeshMaterialList { 2; 2; 1, 0;;\n"
      "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }";
  Ref<Direct3DDevice8> device = TestDevice(8);
  Ref<D3DX8> d3dx = CreateD3DX8();
  Ref<D3DXMesh> mesh;
  ASSERT_EQ(d3dx->LoadMeshFromXInMemory(file.data(), file.size(), 0, device.get(), nullptr, nullptr, nullptr, &mesh),
            D3D_OK)
      << d3dx->LastError();
  // With identity transforms the positions in the file are already clip coordinates: -1 to 1 spans
  // the eight pixels, and z = 0.5 lies inside the depth range.
  D3DMATRIX identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
  for (DWORD t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) device->SetTransform(t, identity);
  // The vertices have neither normals nor colours, so lighting is switched off and the default
  // white shows.
  device->SetRenderState(D3DRS_LIGHTING, 0);
  // The two triangles wind in opposite directions, so either culling mode would drop one of them.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  auto pixel = [&](int x, int y) {
    const BackBufferView v = device->BackBuffer();
    return v.pixels[y * v.pitch + x];
  };
  // Subset 0 is the second face in the file, so drawing it first shows that DrawSubset goes by
  // material and not by file order.
  ASSERT_EQ(mesh->DrawSubset(0), D3D_OK);
  EXPECT_EQ(pixel(6, 4), 0xFFFF);  // right triangle, white
  EXPECT_EQ(pixel(2, 4), 0);       // left one not drawn yet
  ASSERT_EQ(mesh->DrawSubset(1), D3D_OK);
  EXPECT_EQ(pixel(2, 4), 0xFFFF);
  device->EndScene();
}

TEST(D3DXMeshSubsets, SixteenBitIndicesSortToo) {
  Ref<Direct3DDevice8> device = TestDevice();
  const std::vector<uint16_t> faces = {7, 8, 9, 0, 1, 2};
  // The second face has the smaller attribute and moves to the front, taking its three 16-bit
  // indices along. Both attributes lie beyond the face count of 2.
  Ref<D3DXMesh> mesh = MakeMesh(device.get(), D3DFMT_INDEX16, faces, {5, 3});
  EXPECT_EQ(IndicesOf<uint16_t>(*mesh), (std::vector<uint16_t>{0, 1, 2, 7, 8, 9}));
  ASSERT_EQ(mesh->Subsets().size(), 2u);
  ExpectSubset(mesh->Subsets()[0], 3, 0, 1, 0, 3);
  ExpectSubset(mesh->Subsets()[1], 5, 1, 1, 7, 3);
}

TEST(D3DXMeshSubsets, AttributesBeyondTheIndexBufferAreDropped) {
  Ref<Direct3DDevice8> device = TestDevice();
  // Three indices make one face, so only the first attribute counts; the two left over must not
  // produce a subset for attribute 1.
  Ref<D3DXMesh> mesh = MakeMesh(device.get(), D3DFMT_INDEX32, std::vector<uint32_t>{0, 1, 2}, {0, 1, 1});
  EXPECT_EQ(mesh->GetNumFaces(), 1u);
  ASSERT_EQ(mesh->Subsets().size(), 1u);
}

// A vertex buffer of 48 bytes; which copies are refused.
struct RangeCase {
  const char* name;
  // Signed, so that the cases can pass negative offsets and sizes.
  int32_t offset, size;
  bool ok;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RangeCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class D3DXMeshCopies : public testing::TestWithParam<RangeCase> {};

// Runs each range through the read and then the write. An accepted range must move exactly its
// bytes, and a refused one must leave both the output and the buffer as they were.
TEST_P(D3DXMeshCopies, CopyExactlyTheRangeOrNothing) {
  Ref<Direct3DDevice8> device = TestDevice();
  // Four vertices of 12 bytes make the 48 bytes the cases are written for.
  Ref<D3DXMesh> mesh = MakeMesh(device.get(), D3DFMT_INDEX32, std::vector<uint32_t>{0, 1, 2}, {0}, 4);
  std::vector<uint8_t>& bytes = mesh->VertexBuffer()->bytes;
  ASSERT_EQ(bytes.size(), 48u);
  // Byte i holds i + 1, so the values run from 1 to 48 and can't be mistaken for the fillers 0xEE
  // and 0xAB.
  std::iota(bytes.begin(), bytes.end(), uint8_t(1));
  const RangeCase& c = GetParam();
  const HRESULT want = c.ok ? D3D_OK : D3DERR_INVALIDCALL;

  // Longer than the vertex buffer, so bytes written past the requested size show up as changed
  // filler.
  std::vector<uint8_t> out(64, 0xEE);
  ASSERT_EQ(D3DXMeshVertexBuffer8GetData(mesh.get(), c.offset, c.size, 0, out.data()), want);
  for (size_t i = 0; i < out.size(); ++i) {
    // For "Middle", offset 12 and size 12, out[0] to out[11] must be 13 to 24 and the rest still
    // 0xEE.
    const bool copied = c.ok && int32_t(i) < c.size;
    EXPECT_EQ(out[i], copied ? uint8_t(c.offset + int32_t(i) + 1) : 0xEE) << i;
  }

  // A real copy, since `bytes` refers to the mesh's own storage, which the next call may change.
  const std::vector<uint8_t> before = bytes;
  const std::vector<uint8_t> in(64, 0xAB);
  ASSERT_EQ(D3DXMeshVertexBuffer8SetData(mesh.get(), c.offset, c.size, 0, in.data()), want);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // `c.ok` comes first, so the sum is never formed for the refused ranges, where 8 + INT32_MAX
    // would overflow.
    const bool written = c.ok && int32_t(i) >= c.offset && int32_t(i) < c.offset + c.size;
    EXPECT_EQ(bytes[i], written ? 0xAB : before[i]) << i;
  }
}

// An empty range may start at the end, 48, but not beyond it, at 49. In "OverflowingSum" a 32-bit
// offset plus size would wrap to a negative number and slip under a plain comparison with the
// buffer's size.
INSTANTIATE_TEST_SUITE_P(Ranges, D3DXMeshCopies,
                         testing::Values(RangeCase{"Whole", 0, 48, true}, RangeCase{"Middle", 12, 12, true},
                                         RangeCase{"Empty", 48, 0, true}, RangeCase{"LastByte", 47, 1, true},
                                         RangeCase{"PastEnd", 40, 9, false}, RangeCase{"StartPastEnd", 49, 0, false},
                                         RangeCase{"NegativeOffset", -1, 4, false},
                                         RangeCase{"NegativeSize", 0, -1, false},
                                         RangeCase{"OverflowingSum", 8, INT32_MAX, false},
                                         RangeCase{"HugeOffset", INT32_MAX, 1, false}),
                         [](const testing::TestParamInfo<RangeCase>& i) { return std::string(i.param.name); });

TEST(D3DXMeshCopiesGuard, NoMeshOrNoDataIsRefused) {
  uint8_t b[4];
  EXPECT_EQ(D3DXMeshVertexBuffer8GetData(nullptr, 0, 4, 0, b), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXMeshVertexBuffer8SetData(nullptr, 0, 4, 0, b), D3DERR_INVALIDCALL);
  Ref<Direct3DDevice8> device = TestDevice();
  Ref<D3DXMesh> mesh = MakeMesh(device.get(), D3DFMT_INDEX32, std::vector<uint32_t>{0, 1, 2}, {0});
  EXPECT_EQ(D3DXMeshVertexBuffer8GetData(mesh.get(), 0, 4, 0, nullptr), D3DERR_INVALIDCALL);
}

TEST(D3DX8Mesh, LoadsFromMemoryWithMaterialsAndAdjacency) {
  Ref<D3DX8> d3dx = CreateD3DX8();
  Ref<Direct3DDevice8> device = TestDevice();
  const std::string file = QuadText();
  Ref<D3DXBuffer> adjacency, materials;
  Ref<D3DXMesh> mesh;
  int32_t count = 0;
  ASSERT_EQ(d3dx->LoadMeshFromXInMemory(file.data(), file.size(), D3DXMESH_MANAGED, device.get(), &adjacency,
                                        &materials, &count, &mesh),
            D3D_OK)
      << d3dx->LastError();
  EXPECT_EQ(d3dx->LastError(), "");
  EXPECT_EQ(count, 2);
  // Position, normal and one pair of texture coordinates take 12 + 12 + 8 bytes, the stride of 32
  // expected next.
  EXPECT_EQ(mesh->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  EXPECT_EQ(mesh->GetStride(), 32u);
  EXPECT_EQ(mesh->GetNumVertices(), 7u);
  EXPECT_EQ(mesh->IndexBuffer()->format, D3DFMT_INDEX32);
  ASSERT_EQ(mesh->Subsets().size(), 2u);
  EXPECT_EQ(mesh->Subsets()[1].faceCount, 1u);
  // Three faces with three edges each and 4 bytes per entry. All bits set is the D3DX mark for an
  // edge without a neighbour.
  EXPECT_EQ(adjacency->bytes, std::vector<uint8_t>(3 * 3 * 4, 0xFF));

  D3DMATERIAL8 red{};
  ASSERT_EQ(d3dx->BufferGetMaterial(materials.get(), 0, &red), D3D_OK);
  EXPECT_EQ(red.Diffuse.r, 1.0f);
  EXPECT_EQ(red.Power, 8.0f);
  // An index out of range gives an empty name, just like a material without a texture, so the name
  // alone can't tell them apart; BufferGetMaterial does report a bad index.
  EXPECT_EQ(d3dx->BufferGetTextureName(materials.get(), 0), "..\\maps\\red.bmp");
  EXPECT_EQ(d3dx->BufferGetTextureName(materials.get(), 1), "");
  EXPECT_EQ(d3dx->BufferGetTextureName(materials.get(), 2), "");
  EXPECT_EQ(d3dx->BufferGetTextureName(materials.get(), -1), "");
  EXPECT_EQ(d3dx->BufferGetMaterial(materials.get(), 2, &red), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3dx->BufferGetMaterial(nullptr, 0, &red), D3DERR_INVALIDCALL);
}

TEST(D3DX8Mesh, FailuresGiveCodesAndOneLineReasons) {
  Ref<D3DX8> d3dx = CreateD3DX8();
  Ref<Direct3DDevice8> device = TestDevice();
  Ref<D3DXMesh> mesh;
  const std::string bad = "xof 0303txt 0032\nMesh { 3; 0;0;0;; }";
  EXPECT_EQ(d3dx->LoadMeshFromXInMemory(bad.data(), bad.size(), 0, device.get(), nullptr, nullptr, nullptr, &mesh),
            D3DXERR_INVALIDDATA);
  EXPECT_FALSE(mesh);
  // rfind with position 0 can only match at the start, so this checks the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(d3dx->LastError().rfind("line 2: ", 0), 0u) << d3dx->LastError();

  EXPECT_EQ(d3dx->LoadMeshFromX("/nonexistent/frame0.x", 0, device.get(), nullptr, nullptr, nullptr, &mesh),
            D3DXERR_FILENOTFOUND);
  EXPECT_EQ(d3dx->LastError(), "/nonexistent/frame0.x: No such file or directory");
  // The data is bad here too, yet the missing device decides the code.
  EXPECT_EQ(d3dx->LoadMeshFromXInMemory(bad.data(), bad.size(), 0, nullptr, nullptr, nullptr, nullptr, &mesh),
            D3DERR_INVALIDCALL);

  // Run last on purpose: the earlier failures have left a message for this success to clear.
  const std::string good = QuadText();
  EXPECT_EQ(d3dx->LoadMeshFromXInMemory(good.data(), good.size(), 0, device.get(), nullptr, nullptr, nullptr, &mesh),
            D3D_OK);
  EXPECT_EQ(d3dx->LastError(), "");  // cleared by the success
}

}  // namespace
