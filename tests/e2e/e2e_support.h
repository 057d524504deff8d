#pragma once
// The programs run as their users run them: in a working directory of their
// own, created for each test and removed after it, with nothing on standard
// input and standard output and error kept in files outside that directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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

  // Interrupts a started program (SIGINT) once the file `checkpoint` is in
  // the working directory, waiting a minute at the most, and says how it
  // ended. A program that ends first, or writes no checkpoint in that
  // minute, fails the test (status -1).
  Outcome interruptAtCheckpoint(pid_t pid, const std::string& checkpoint) {
    const fs::path file = dir_ / checkpoint;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int raw = 0;
    while (!fs::exists(file)) {
      if (waitpid(pid, &raw, WNOHANG) == pid) {
        ADD_FAILURE() << "ended before its first checkpoint";
        return {-1, readFile(out_), readFile(err_)};
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid, SIGKILL);
        finish(pid);
        ADD_FAILURE() << "no checkpoint within a minute";
        return {-1, "", ""};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGINT);
    return finish(pid);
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
