// The file a picture is written to (a PNG, a GIF or a WebP animation), and
// what a failed write may remove: only a regular file this run created.
//
//   OutputFile out;
//   if (!out.Open(path)) ...             // errno says why
//   std::fwrite(bytes, 1, n, out.File());
//   if (!out.Close()) out.Discard();     // errno says why the close failed
//
// A name that does not exist yet is created exclusively, so the file is
// known to be this run's. A name that exists already (a file, a symlink, a
// device such as /dev/full) is opened for writing as it is and never
// removed: a failed write leaves it there, half written or not, and never
// deletes a node it did not make.
#pragma once

#include <cstdio>
#include <string>

namespace host {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // an open file is closed and discarded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False with errno set when the file can be neither created nor opened.
  bool Open(const std::string& path);
  FILE* File() const { return file_; }
  const std::string& Path() const { return path_; }
  // Flushes and closes; false (errno set) when anything was lost. A file
  // closed whole is kept; one that was not is still Discard's to remove.
  bool Close();
  // Closes the file if it is open and removes it when this run created it
  // and the name still leads to that same regular file.
  void Discard();

 private:
  FILE* file_ = nullptr;
  std::string path_;
  bool created_ = false;
  unsigned long long device_ = 0, inode_ = 0;  // of the file created
};

}  // namespace host
