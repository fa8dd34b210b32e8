/*
 * Reads a whole regular file into memory, up to a size limit, and turns each failure into a
 * FileRead value with a reason. The path is examined before it is opened and the descriptor again
 * afterwards; only then are bytes read. The output is cleared first and filled only on success, so
 * a failed read leaves it empty.
 */
#include "platform/util/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

// Why a file of this kind is not read; null for a regular file.
const char* KindRefusal(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  return nullptr;
}

FileRead SystemError(int error, std::string* reason) {
  *reason = std::strerror(error);
  return error == ENOENT || error == ENOTDIR ? FileRead::kMissing : FileRead::kRefused;
}

// Owns the descriptor and closes it on each way out of the read; copying is disabled because two
// owners would close it twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string TooLarge() { return "larger than " + std::to_string(kMaxInputFileBytes >> 20) + " MiB"; }

// Reads to the end, growing past the size fstat gave when there is more.
FileRead ReadAll(int fd, size_t sizeHint, std::vector<uint8_t>* out, std::string* reason) {
  // The extra byte leaves room for the read that returns 0 at the end, so a file of the stated
  // size needs no growth. It also keeps the buffer from being empty when the hint is 0.
  std::vector<uint8_t> bytes(std::min(sizeHint, kMaxInputFileBytes) + 1);
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      // The buffer never exceeds the limit plus one byte, so filling it at that size proves the
      // file is too large, while a file of exactly the limit still passes.
      if (bytes.size() > kMaxInputFileBytes) {
        *reason = TooLarge();
        return FileRead::kRefused;
      }
      bytes.resize(std::min(std::max<size_t>(bytes.size() * 2, 65536), kMaxInputFileBytes + 1));
    }
    const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemError(errno, reason);
    if (n == 0) break;
    filled += size_t(n);
  }
  bytes.resize(filled);
  *out = std::move(bytes);
  return FileRead::kOk;
}

}  // namespace

FileRead ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, std::string* reason) {
  out->clear();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return SystemError(errno, reason);
  if (const char* refusal = KindRefusal(st)) {
    *reason = refusal;
    return FileRead::kRefused;
  }
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return SystemError(errno, reason);
  // The path may have been swapped for something else since the check.
  if (::fstat(fd.get(), &st) != 0) return SystemError(errno, reason);
  if (const char* refusal = KindRefusal(st)) {
    *reason = refusal;
    return FileRead::kRefused;
  }
  // Refuses early, before allocating; ReadAll applies the limit again because the file may hold
  // more than its stated size.
  if (uint64_t(st.st_size) > kMaxInputFileBytes) {
    *reason = TooLarge();
    return FileRead::kRefused;
  }
  try {
    return ReadAll(fd.get(), size_t(st.st_size), out, reason);
  } catch (const std::bad_alloc&) {
    *reason = "out of memory";
    return FileRead::kRefused;
  }
}
