/*
 * Runs a private Firebird server for tests as a child process. Construction calls Prepare, which
 * builds a root folder that links the installed server's files, writes a configuration bound to
 * the loopback address at a free port, and creates the security database through isql with a
 * random SYSDBA password. Start then forks the server and polls its port until it accepts. Stop,
 * Kill and the destructor all use EndWith, which signals the child and reaps it. pid_ alone
 * records whether the server runs, so Start can follow any of them to restart it with a fresh lock
 * folder.
 */
#include "firebird_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace veltrix_test {

namespace {

namespace fs = std::filesystem;

constexpr const char* kServerProgram = "/usr/sbin/firebird";
constexpr const char* kIsqlProgram = "/usr/bin/isql-fb";
// The files of the installed server the private root shares.
constexpr const char* kInstallRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

// A port nobody listens on now.
int FreePort() {
  // Binding to port 0 lets the kernel choose an unused port, which getsockname then reads back;
  // the socket is closed before returning, so the server can bind that port afterwards.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0) close(fd);
  // Any failure (no socket, bind or getsockname refused) leaves port at 0, which raises instead of
  // being returned.
  if (port == 0) throw std::runtime_error("no free port on the loopback address");
  return port;
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) close(fd);
  return ok;
}

std::string RandomPassword() {
  std::random_device device;
  static const char kLetters[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string password;
  // sizeof minus one keeps the terminating NUL out of the characters chosen from.
  for (int i = 0; i < 8; ++i) password += kLetters[device() % (sizeof kLetters - 1)];
  return password;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  // The stream state is checked after writing, so an unopened file or a failed write raises.
  if (!out) throw std::runtime_error("can not write " + path);
}

// Runs `argv` with `env` added to the environment, its output to
// `output`; answers its exit status.
int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& output) {
  const pid_t pid = fork();
  if (pid == 0) {
    // In the child, standard output and error both go to `output`, truncated first; when it cannot
    // be opened the child keeps the parent's streams.
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails; 127 keeps that apart from the program's own exit status.
    _exit(127);
  }
  int status = 0;
  // -1 covers a failed fork, a failed wait and a child ended by a signal.
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Both programs must be executable, since Prepare needs isql and Start needs the server.
bool FirebirdServer::Installed() { return access(kServerProgram, X_OK) == 0 && access(kIsqlProgram, X_OK) == 0; }

FirebirdServer::FirebirdServer() {
  Prepare();
  Start();
}

FirebirdServer::~FirebirdServer() { EndWith(SIGKILL); }

void FirebirdServer::Prepare() {
  root_ = dir_.File("root");
  lock_ = dir_.File("lock");
  fs::create_directories(root_);
  fs::create_directories(lock_);
  // The installed server's plugins, messages and character sets, with a
  // configuration of this server's own. The character sets' folder is
  // copied: the engine finds none in a linked one.
  for (const fs::directory_entry& entry : fs::directory_iterator(kInstallRoot)) {
    const std::string name = entry.path().filename().string();
    // These two are written below with this server's own port and security database instead of
    // being linked.
    if (name == "firebird.conf" || name == "databases.conf") continue;
    if (name == "intl") fs::copy(entry.path(), root_ + "/" + name, fs::copy_options::recursive);
    else fs::create_symlink(entry.path(), root_ + "/" + name);
  }
  // The port is chosen before the configuration so it can be written into firebird.conf and kept
  // for Address and WaitUntilListening.
  port_ = FreePort();
  const std::string security = dir_.File("security3.fdb");
  WriteText(root_ + "/firebird.conf", "RemoteServicePort = " + std::to_string(port_) +
                                          "\nRemoteBindAddress = 127.0.0.1\nServerMode = Super\n"
                                          "SecurityDatabase = " + security + "\n");
  WriteText(root_ + "/databases.conf", "");
  // The security database is made through the embedded engine, with a
  // script only this user can read.
  password_ = RandomPassword();
  const std::string script = dir_.File("security.sql");
  WriteText(script, "create database '" + security + "' user SYSDBA;\ncreate user SYSDBA password '" + password_ +
                        "';\ncommit;\nexit;\n");
  chmod(script.c_str(), 0600);
  // isql runs with FIREBIRD pointing at the private root and FIREBIRD_LOCK at the first lock
  // folder, so it reads this configuration rather than the system's.
  const int status = RunProgram({kIsqlProgram, "-q", "-i", script}, {"FIREBIRD=" + root_, "FIREBIRD_LOCK=" + lock_},
                                dir_.File("security.log"));
  // The script holding the password is removed before the status is checked, so it is gone even
  // when creation fails, while the log stays.
  fs::remove(script);
  if (status != 0) throw std::runtime_error("the security database was not made: see " + dir_.File("security.log"));
}

void FirebirdServer::Start() {
  // Already running: a second Start does nothing.
  if (pid_ > 0) return;
  // A fresh lock folder at every start: a killed server may leave its
  // shared memory behind.
  lock_ = dir_.File("lock-" + std::to_string(++starts_));
  fs::create_directories(lock_);
  const std::string log = dir_.File("server.log");
  const std::string root = "FIREBIRD=" + root_, lock = "FIREBIRD_LOCK=" + lock_;
  pid_ = fork();
  if (pid_ == 0) {
    // Opened for appending, so the output of every start stays in one server.log.
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    // These strings were built before fork, so the child only hands their pointers to putenv.
    putenv(const_cast<char*>(root.c_str()));
    putenv(const_cast<char*>(lock.c_str()));
    execl(kServerProgram, kServerProgram, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid_ < 0) throw std::runtime_error("the server could not be started");
  WaitUntilListening();
}

void FirebirdServer::WaitUntilListening() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Checks every 20 ms, for up to 20 seconds, whether the port accepts.
  while (!Accepts(port_)) {
    int status = 0;
    // A child that exited is reaped here and pid_ cleared, so Running answers false and no later
    // call signals a reaped pid.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the server ended at start: see " + dir_.File("server.log"));
    }
    // On the deadline pid_ stays set, so the destructor still kills the server.
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the server does not listen");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void FirebirdServer::Stop() { EndWith(SIGTERM); }

void FirebirdServer::Kill() { EndWith(SIGKILL); }

void FirebirdServer::EndWith(int signal) {
  // Nothing is done when no server runs, so Stop, Kill and the destructor may be called in any
  // order and repeatedly.
  if (pid_ <= 0) return;
  kill(pid_, signal);
  // A server asked to stop at a moment it does not take the request (just
  // started, say) would keep the test waiting: it is then killed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  // Polls every 10 ms until the child is reaped.
  while (waitpid(pid_, &status, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Cleared whether the child ended on the first signal or on the forced SIGKILL.
  pid_ = -1;
}

std::string FirebirdServer::Address(const std::string& path) const {
  // With port 40123 and path /tmp/d/pos.fdb this gives localhost/40123:/tmp/d/pos.fdb.
  return "localhost/" + std::to_string(port_) + ":" + path;
}

void FirebirdServer::UseCredentials(const std::string& password) const {
  setenv("ISC_USER", "SYSDBA", 1);
  // Both variables are overwritten on each call; an empty argument selects the generated password.
  setenv("ISC_PASSWORD", password.empty() ? password_.c_str() : password.c_str(), 1);
}

}  // namespace veltrix_test
