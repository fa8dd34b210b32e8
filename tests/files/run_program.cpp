/*
 * Forks and execs a program with stdout and stderr sent to temporary files, waits for it, then
 * reads both back and deletes them. With files instead of pipes, the parent can wait first and
 * read later without the child blocking on a full pipe.
 */
#include "tests/files/run_program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, unsigned seconds, const RunLimits& limits) {
  char outPath[] = "/tmp/run_out_XXXXXX", errPath[] = "/tmp/run_err_XXXXXX";
  const int out = mkstemp(outPath), err = mkstemp(errPath);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out, 1);
    dup2(err, 2);
    LimitAddressSpace(limits.addressSpace);
    if (limits.fileBytes > 0) {
      std::signal(SIGXFSZ, SIG_IGN);  // kept across exec
      // Captured stdout and stderr are files too, so this cap also applies to them.
      const struct rlimit size = {rlim_t(limits.fileBytes), rlim_t(limits.fileBytes)};
      setrlimit(RLIMIT_FSIZE, &size);
    }
    // A pending alarm survives execv, so it times the new program.
    alarm(seconds);
    execv(args[0], args.data());
    // Reached only when execv fails; _exit skips the parent's inherited atexit handlers.
    _exit(127);
  }
  RunResult r;
  int status = 0;
  // If fork or waitpid fails, status stays -1.
  if (child > 0 && waitpid(child, &status, 0) == child)
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  close(out);
  close(err);
  r.out = Slurp(outPath);
  r.err = Slurp(errPath);
  unlink(outPath);
  unlink(errPath);
  return r;
}
