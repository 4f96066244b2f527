// qxdbf append --stdin fed through a pipe one line at a time, as a program
// driving it does: each record's number must arrive before the next line
// is sent, although the tool does not flush after every record.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "test_util.h"
#include "tool_run.h"

namespace {

using qxdbf_cli_test::RunQxdbf;
using qxdbf_test::TempDir;

// qxdbf with both ends of its standard input and output on pipes.
class PipedQxdbf {
 public:
  explicit PipedQxdbf(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {qxdbf_test::CliProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      execv(raw[0], raw.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~PipedQxdbf() { Wait(); }

  void Send(const std::string& text) { ASSERT_EQ(write(to_, text.data(), text.size()), ssize_t(text.size())); }
  void CloseInput() {
    if (to_ >= 0) close(to_);
    to_ = -1;
  }
  // The next output line, or "(nothing)" when none comes within ten seconds.
  std::string ReadLine() {
    std::string line;
    for (char c;;) {
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, 10000) != 1 || read(from_, &c, 1) != 1) return "(nothing)";
      if (c == '\n') return line;
      line += c;
    }
  }
  int Wait() {
    CloseInput();
    if (from_ >= 0) close(from_);
    from_ = -1;
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1, status_ = -1;
};

TEST(QxdbfAppendStdin, EachNumberReachesAPipeBeforeTheNextLine) {
  TempDir dir;
  const std::string table = dir.File("t.dbf");
  ASSERT_EQ(RunQxdbf(dir, {"create", table, "--fields", "NOME C 10"}).status, 0);
  PipedQxdbf tool({"append", table, "--stdin"});
  tool.Send("NOME=ANA\n");
  EXPECT_EQ(tool.ReadLine(), "1");
  tool.Send("NOME=BIA\n");
  EXPECT_EQ(tool.ReadLine(), "2");
  // A last line without its newline is a record too.
  tool.Send("NOME=CAIO");
  tool.CloseInput();
  EXPECT_EQ(tool.ReadLine(), "3");
  EXPECT_EQ(tool.Wait(), 0);
  EXPECT_EQ(RunQxdbf(dir, {"dump", table}).out, "NOME\nANA\nBIA\nCAIO\n");
}

}  // namespace
