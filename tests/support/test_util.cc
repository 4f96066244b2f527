/*
 * Shared helpers for the table tests. They provide a temporary folder that is removed with its
 * contents on destruction, whole-file byte reads and writes, and a builder that assembles a
 * table's header, field descriptors and records into bytes. They also run child programs, either
 * waiting for the exit status or reading standard output through a pipe. ChildProcess and
 * CliOutput build on StartWithOutputPipe, and ChildProcess::Wait drains the pipe before reaping.
 */
#include "test_util.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qxdbf_test {

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/qxdbf-test-XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  // mkdtemp replaces the XXXXXX in place, so it needs a writable NUL-terminated copy; the folder
  // exists once it returns.
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Errors are ignored so that destruction never throws.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ChildProgram(const std::string& name) {
  return std::string(QXDBF_TEST_CHILD_DIR) + "/" + name;
}

int RunProgram(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A failed execv exits with 127; a failed fork, a failed wait or a death by signal answers -1.
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qxdbf_test

namespace qxdbf_test {

std::vector<uint8_t> BuildTable(const std::vector<RawField>& fields,
                                const std::vector<std::string>& records, uint8_t version,
                                bool eof_marker, int header_length, int record_length,
                                uint32_t stored_count) {
  // Default header length is 32 bytes of header, 32 per field and one terminator byte, e.g. 97 for
  // two fields.
  if (header_length < 0) header_length = 32 * static_cast<int>(fields.size()) + 33;
  if (record_length < 0) {
    record_length = 1;
    // Default record length is one leading byte plus every field's length, e.g. 16 for fields of
    // 10 and 5.
    for (const auto& f : fields) record_length += f.len;
  }
  // 0xFFFFFFFF means no count was given, so the real number of records is stored.
  const uint32_t count = stored_count == 0xFFFFFFFF ? records.size() : stored_count;
  std::vector<uint8_t> out(32, 0);
  out[0] = version;
  out[1] = 124;
  out[2] = 5;
  out[3] = 17;
  // Record count little-endian at bytes 4 to 7, header length at 8 and 9, record length at 10 and
  // 11.
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(count >> (8 * i));
  out[8] = static_cast<uint8_t>(header_length);
  out[9] = static_cast<uint8_t>(header_length >> 8);
  out[10] = static_cast<uint8_t>(record_length);
  out[11] = static_cast<uint8_t>(record_length >> 8);
  for (const auto& f : fields) {
    std::vector<uint8_t> d(32, 0);
    // Names longer than 11 bytes are cut; shorter ones stay NUL-padded.
    for (size_t i = 0; i < f.name.size() && i < 11; ++i) d[i] = static_cast<uint8_t>(f.name[i]);
    d[11] = static_cast<uint8_t>(f.type);
    d[12] = f.ext;
    d[16] = f.len;
    d[17] = f.dec;
    d[18] = f.flags;
    out.insert(out.end(), d.begin(), d.end());
  }
  out.push_back(0x0D);
  // A header length below the descriptors is kept in the header only: the
  // descriptors themselves are always written whole.
  while (static_cast<int>(out.size()) < header_length) out.push_back(0);
  // Records are copied as given, with no padding to record_length.
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  if (eof_marker) out.push_back(0x1A);
  return out;
}

}  // namespace qxdbf_test

namespace qxdbf_test {
bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

void OpenDbfFile(qxdbf::DbfFile& file, const std::string& path, bool oem) {
  // OEM is set before opening, and the header is read before the descriptors.
  file.SetOEM(oem);
  file.Proxy().SetFileName(path);
  file.Proxy().AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  file.Proxy().Open();
  if (!file.Proxy().IsOpen()) throw std::runtime_error("cannot open " + path);
  file.ReadHeader();
  file.ReadFieldDescriptors();
}
}  // namespace qxdbf_test

namespace qxdbf_test {

int StartWithOutputPipe(const std::vector<std::string>& argv, char* const* envp, int& output) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    // Only standard output goes into the pipe; standard error stays the parent's.
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    // Without envp the child inherits this process's environment.
    if (envp != nullptr)
      execve(args[0], args.data(), envp);
    else
      execv(args[0], args.data());
    _exit(127);
  }
  // The parent closes its write end so that reads see end of file once the child closes its own.
  close(fds[1]);
  output = fds[0];
  return pid;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) { pid_ = StartWithOutputPipe(argv, nullptr, out_); }

ChildProcess::~ChildProcess() {
  // Blocks until the child exits.
  Wait();
}

std::string ChildProcess::ReadLine() {
  std::string line;
  char c;
  // Reads byte by byte; at end of output it answers the text gathered so far, or an empty string
  // when nothing is left.
  while (out_ >= 0 && read(out_, &c, 1) == 1) {
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

int ChildProcess::Wait() {
  if (out_ >= 0) {
    // Drain what it still writes, so that it never dies of a broken pipe.
    char buf[256];
    while (read(out_, buf, sizeof(buf)) > 0) {
    }
    close(out_);
    out_ = -1;
  }
  if (pid_ > 0) {
    int status = 0;
    // status_ keeps the result, so later calls answer the same status.
    if (waitpid(pid_, &status, 0) == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
  }
  return status_;
}

void ChildProcess::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
  Wait();
}

std::string CliProgram() { return QXDBF_CLI_PATH; }

std::vector<std::string> CliOutput(const std::vector<std::string>& args, int& status) {
  std::vector<std::string> argv = {CliProgram()};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess child(argv);
  std::vector<std::string> lines;
  // Collection stops at the first empty answer, which an empty line also gives; Wait then drains
  // the rest.
  for (std::string line = child.ReadLine(); !line.empty(); line = child.ReadLine()) lines.push_back(line);
  status = child.Wait();
  return lines;
}

}  // namespace qxdbf_test
