// Every file of the real-world corpus (MC_XFILES_DIR) against its row of
// expected.tsv: the counts and bounding box of the merged mesh, or a failure
// with a reason that says where reading stopped.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/device/d3d8.h"
#include "platform/util/d3dx8.h"
#include "platform/util/file_read.h"
#include "tests/support/corpus.h"
#include "tests/xfile/x_test_util.h"

namespace {

// For a file that must fail to load, the counts and box stay zero and are not compared.
struct Row {
  std::string file;
  bool loads = false;
  uint32_t vertices = 0, triangles = 0, materials = 0;
  // Minimum x, y, z, then maximum x, y, z.
  double bbox[6] = {};
};

// An empty field between two tabs is kept, but a tab at the end of the line adds no field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
  return fields;
}

// Columns: file, header, loads, vertices, triangles, materials, bbox.
std::vector<Row> LoadRows() {
  // Runs while gtest registers tests, before any test body, so it reports trouble through the rows
  // it returns. A file that cannot be opened simply yields no lines.
  std::ifstream in((test_support::CorpusDir() / "expected.tsv").string());
  std::vector<Row> rows;
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    const std::vector<std::string> f = SplitTabs(line);
    // Passes over blank or cut-off lines, since f[2] is read below.
    if (f.size() < 3) continue;
    Row r;
    r.file = f[0];
    r.loads = f[2] == "1";
    if (r.loads && f.size() >= 7) {
      r.vertices = uint32_t(std::stoul(f[3]));
      r.triangles = uint32_t(std::stoul(f[4]));
      r.materials = uint32_t(std::stoul(f[5]));
      std::stringstream box(f[6]);
      // Needs six comma-separated numbers; std::stod throws on a missing one.
      for (double& v : r.bbox) {
        std::string part;
        std::getline(box, part, ',');
        v = std::stod(part);
      }
    }
    rows.push_back(r);
  }
  // With no rows the suite would have no tests at all, and a missing corpus would go unnoticed.
  // The placeholder keeps one test whose file name states the problem.
  if (rows.empty()) rows.push_back(Row{"(corpus missing)"});
  return rows;
}

Ref<Direct3DDevice8> TestDevice() { return CreateOffscreenDevice(4, 4); }

// The tolerance is relative for large coordinates and absolute below 1: an expected 2000 allows
// 0.2, an expected 0.5 allows 0.0001. A mesh without vertices leaves the infinities in place and
// fails against finite values.
void ExpectBoundingBox(const XMesh& mesh, const double* expected) {
  double box[6] = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
  for (uint32_t v = 0; v < mesh.vertexCount; ++v)
    for (int k = 0; k < 3; ++k) {
      const double p = VertexFloat(mesh, v, uint32_t(k) * 4);
      box[k] = std::min(box[k], p);
      box[k + 3] = std::max(box[k + 3], p);
    }
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[k], expected[k], 1e-4 * std::max(1.0, std::fabs(expected[k]))) << k;
}

void PrintTo(const Row& r, std::ostream* os) { *os << r.file; }

class XCorpus : public testing::TestWithParam<Row> {};

TEST_P(XCorpus, LoadsWithExpectedCountsOrFailsWithReason) {
  const Row& row = GetParam();
  const std::string path = (test_support::CorpusDir() / row.file).string();
  MC_REQUIRE_CORPUS_FILE(path);
  std::vector<uint8_t> bytes;
  std::string why;
  ASSERT_EQ(ReadWholeFile(path, &bytes, &why), FileRead::kOk) << path << ": " << why;

  XMesh mesh;
  std::string reason;
  const bool ok = ReadXMesh(bytes.data(), bytes.size(), &mesh, &reason);
  // Checks both directions: a file expected to fail must not load either. The reason is printed on
  // a mismatch.
  ASSERT_EQ(ok, row.loads) << reason;
  if (!ok) {
    EXPECT_TRUE(reason.find("line ") == 0 || reason.find("byte ") == 0) << reason;
    return;
  }
  EXPECT_EQ(mesh.vertexCount, row.vertices);
  // There is one attribute per triangle, so this size is the triangle count.
  EXPECT_EQ(mesh.attributes.size(), row.triangles);
  EXPECT_EQ(mesh.materials.size(), row.materials);
  ExpectBoundingBox(mesh, row.bbox);

  // The same through the platform call the programs make.
  Ref<D3DX8> d3dx = CreateD3DX8();
  Ref<Direct3DDevice8> device = TestDevice();
  Ref<D3DXBuffer> adjacency, materials;
  Ref<D3DXMesh> loaded;
  // No row can expect -1, so a count that the call never wrote is caught.
  int32_t count = -1;
  ASSERT_EQ(d3dx->LoadMeshFromX(path.c_str(), D3DXMESH_MANAGED, device.get(), &adjacency, &materials, &count, &loaded),
            D3D_OK)
      << d3dx->LastError();
  EXPECT_EQ(loaded->GetNumVertices(), row.vertices);
  EXPECT_EQ(loaded->GetNumFaces(), row.triangles);
  EXPECT_EQ(count, int32_t(row.materials));
  EXPECT_EQ(materials->materials.size(), row.materials);
  // Sized from the direct read, so the comparison covers each of its vertex bytes, including the
  // layout, and not just the counts.
  std::vector<uint8_t> copy(mesh.vertices.size());
  ASSERT_EQ(D3DXMeshVertexBuffer8GetData(loaded.get(), 0, int32_t(copy.size()), 0, copy.data()), D3D_OK);
  EXPECT_EQ(copy, mesh.vertices);
}

// gtest allows only letters, digits and underscores here, and names must be unique: "a-b.x" and
// "a_b.x" would both become "a_b_x". The cast matters because std::isalnum is undefined for
// negative char values.
std::string RowName(const testing::TestParamInfo<Row>& info) {
  std::string name;
  for (char c : info.param.file) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, XCorpus, testing::ValuesIn(LoadRows()), RowName);

}  // namespace
