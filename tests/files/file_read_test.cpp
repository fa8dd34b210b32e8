// The one file reader: regular files whole, everything else refused at once
// with the system's reason or the kind of file it is.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/util/file_read.h"
#include "tests/image/image_fixtures.h"

namespace {

struct ReadCase {
  const char* name;
  std::string path;
  FileRead result;
  const char* reason;  // for a refusal
};

TEST(ReadWholeFile, RefusesAnythingButARegularFileWithItsReason) {
  ScratchDir dir;
  WriteFile(dir / "three", {7, 8, 9});
  WriteFile(dir / "empty", {});
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  const int sparse = open((dir / "huge").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_EQ(ftruncate(sparse, off_t(kMaxInputFileBytes) + 1), 0);  // no blocks: cheap
  close(sparse);
  const ReadCase cases[] = {
      {"missing", dir / "absent", FileRead::kMissing, "No such file or directory"},
      {"under a file", dir / "three/x", FileRead::kMissing, "Not a directory"},
      {"directory", dir.path().string(), FileRead::kRefused, "is a directory"},
      {"fifo (would block in open)", dir / "fifo", FileRead::kRefused, "not a regular file"},
      {"device", "/dev/null", FileRead::kRefused, "not a regular file"},
      {"symlink loop", dir / "loop", FileRead::kRefused, "Too many levels of symbolic links"},
      {"too large", dir / "huge", FileRead::kRefused, "larger than 256 MiB"},
  };
  for (const ReadCase& c : cases) {
    std::vector<uint8_t> bytes{1};
    std::string why;
    EXPECT_EQ(ReadWholeFile(c.path, &bytes, &why), c.result) << c.name;
    EXPECT_EQ(why, c.reason) << c.name;
    EXPECT_TRUE(bytes.empty()) << c.name;
  }
}

TEST(ReadWholeFile, ReadsToTheEndWhateverSizeTheFileClaims) {
  ScratchDir dir;
  WriteFile(dir / "three", {7, 8, 9});
  WriteFile(dir / "empty", {});
  std::vector<uint8_t> bytes;
  std::string why;
  ASSERT_EQ(ReadWholeFile(dir / "three", &bytes, &why), FileRead::kOk) << why;
  EXPECT_EQ(bytes, (std::vector<uint8_t>{7, 8, 9}));
  ASSERT_EQ(ReadWholeFile(dir / "empty", &bytes, &why), FileRead::kOk) << why;
  EXPECT_TRUE(bytes.empty());
  // Files under /proc claim a size of 0 and still have content.
  ASSERT_EQ(ReadWholeFile("/proc/self/status", &bytes, &why), FileRead::kOk) << why;
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "Name:");
}

// Root reads files whatever their mode, so as root the read is made in a
// child that has become nobody.
TEST(ReadWholeFile, PermissionDeniedIsSaidSo) {
  ScratchDir dir;
  WriteFile(dir / "secret", {1});
  ASSERT_EQ(chmod((dir / "secret").c_str(), 0), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const auto read = [&] {
    std::vector<uint8_t> bytes;
    std::string why;
    return ReadWholeFile(dir / "secret", &bytes, &why) == FileRead::kRefused && why == "Permission denied";
  };
  if (geteuid() != 0) {
    EXPECT_TRUE(read());
    return;
  }
  const pid_t child = fork();
  if (child == 0) _exit(setgid(65534) == 0 && setuid(65534) == 0 && read() ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reason was not 'Permission denied'";
}

}  // namespace
