#pragma once
// The programs run as their users run them: in a working directory of their
// own, created for each test and removed after it, with nothing on standard
// input and standard output and error kept in files outside that directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace tamru {
namespace e2e {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

struct Outcome {
  int status;  // 128 + the signal when one ended it
  std::string out;
  std::string err;
};

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path() / "work";
    ASSERT_TRUE(fs::create_directory(dir_));
    out_ = (folder_.path() / "out").string();
    err_ = (folder_.path() / "err").string();
  }

  void write(const std::string& name, const std::string& text) {
    writeFile(dir_ / name, text);
  }
  std::string read(const std::string& name) { return readFile(dir_ / name); }

  // Starts program in the working directory.
  pid_t start(const std::string& program, const Arguments& arguments) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const std::string folder = dir_.string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (chdir(folder.c_str()) != 0 || in < 0 || out < 0 || err < 0 ||
          dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
        _exit(126);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }

  Outcome finish(pid_t pid) {
    int raw = 0;
    waitpid(pid, &raw, 0);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw),
            readFile(out_), readFile(err_)};
  }

  Outcome run(const std::string& program, const Arguments& arguments) {
    return finish(start(program, arguments));
  }

  fs::path dir_;

 private:
  test_support::TemporaryFolder folder_;
  std::string out_;
  std::string err_;
};

}  // namespace e2e
}  // namespace tamru
