/*
 * Reads thread names from /proc, runs an outside generator as a child process, and makes and
 * checks folders. GenerateModel blocks until the generator has exited, so its files can be looked
 * for as soon as it returns. No state is shared between the calls.
 */
#include "bench/peer/peer_environment.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

extern char** environ;

int CountThreadsNamed(const std::string& prefix) {
  std::error_code ec;
  std::filesystem::directory_iterator tasks("/proc/self/task", ec);
  if (ec) return -1;
  int count = 0;
  for (const auto& task : tasks) {
    // A thread that ends while the list is walked has no name to read and is not counted.
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.compare(0, prefix.size(), prefix) == 0) ++count;
  }
  return count;
}

bool GenerateModel(const std::string& generator, const std::string& dir, int vertices, std::string* error) {
  const std::string count = std::to_string(vertices);
  char* argv[] = {const_cast<char*>(generator.c_str()), const_cast<char*>(dir.c_str()), const_cast<char*>("--vertices"),
                  const_cast<char*>(count.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, generator.c_str(), nullptr, nullptr, argv, environ) != 0)
    return *error = "cannot run " + generator, false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return *error = generator + " failed", false;
  return true;
}

std::string MakeTemporaryFolder(const std::string& stem) {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / (stem + "_XXXXXX")).string();
  // Checked before mkdtemp, because a failed lookup leaves a relative pattern that would create
  // the folder in the working directory.
  if (ec) return "";
  // mkdtemp writes the unique name over the X's in place, so `pattern` then holds the real path.
  return mkdtemp(pattern.data()) ? pattern : "";
}

bool HasModel(const std::string& dir) {
  std::error_code ec;
  for (const char* pose : {"frame0.x", "frame1.x", "frame2.x", "frame3.x"})
    if (!std::filesystem::exists(std::filesystem::path(dir) / pose, ec)) return false;
  return true;
}
