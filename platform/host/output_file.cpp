#include "platform/host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host {

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path) {
  Discard();
  path_ = path;
  int fd = -1;
  // Twice at most: a name removed between the two calls is created the second time.
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created_ = fd >= 0;
    if (fd >= 0 || errno != EEXIST) break;
    fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);  // what is there already, written as it is
    if (fd < 0 && errno != ENOENT) break;
  }
  if (fd < 0) return false;
  struct stat made {};
  if (created_ && ::fstat(fd, &made) == 0) {
    device_ = made.st_dev;
    inode_ = made.st_ino;
  }
  file_ = ::fdopen(fd, "wb");
  if (file_) return true;
  const int why = errno;
  ::close(fd);
  Discard();
  errno = why;
  return false;
}

bool OutputFile::Close() {
  if (!file_) return true;
  const bool failed = std::ferror(file_) != 0;
  const int why = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (failed && closed) errno = why != 0 ? why : EIO;
  if (!failed && closed) created_ = false;  // whole: it stays
  return !failed && closed;
}

void OutputFile::Discard() {
  if (file_) {
    const int why = errno;
    std::fclose(file_);
    file_ = nullptr;
    errno = why;
  }
  if (!created_) return;
  created_ = false;
  // Only the regular file made by Open: not whatever has taken its name since.
  struct stat now {};
  if (::lstat(path_.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == device_ && now.st_ino == inode_) {
    const int why = errno;
    ::unlink(path_.c_str());
    errno = why;
  }
}

}  // namespace host
