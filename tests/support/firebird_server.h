// A Firebird server of the test's own, for the tests that reach the
// point-of-sale database through a server: the system's server program run
// as a child process, listening on the loopback address only at a free
// port, with its configuration, lock folder and security database in a
// temporary folder. Its SYSDBA password is made at random for the run and
// never shown.
//
// Tests reach it through Address(path) ("localhost/PORT:path") with the
// user and password given as ISC_USER and ISC_PASSWORD (UseCredentials).
#pragma once

#include <string>

#include "test_util.h"

namespace veltrix_test {

class FirebirdServer {
 public:
  // Whether the server program is installed (the firebird3.0-server
  // package); the server tests are skipped without it.
  static bool Installed();

  // Prepares the folder and the security database and starts the server.
  // Raises std::runtime_error when it does not come up.
  FirebirdServer();
  ~FirebirdServer();
  FirebirdServer(const FirebirdServer&) = delete;
  FirebirdServer& operator=(const FirebirdServer&) = delete;

  // Starts it (again) and waits until it accepts connections.
  void Start();
  // SIGTERM, as an administrator's stop, and waits for it to end (killing
  // it when it has not ended after ten seconds).
  void Stop();
  // SIGKILL, as a crash, and waits.
  void Kill();
  bool Running() const { return pid_ > 0; }

  int Port() const { return port_; }
  std::string Address(const std::string& path) const;
  // Sets ISC_USER and ISC_PASSWORD of this process (and the programs it
  // starts) to the server's SYSDBA login, or to `password` when given.
  void UseCredentials(const std::string& password = "") const;
  // Folder for the test's database files (the server's user can write it).
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  void Prepare();
  void WaitUntilListening();
  void EndWith(int signal);

  qxdbf_test::TempDir dir_;
  std::string root_, lock_, password_;
  int port_ = 0;
  int pid_ = -1;
  int starts_ = 0;
};

}  // namespace veltrix_test
