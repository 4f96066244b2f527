// Another program holding the point-of-sale database: attaches to it the
// embedded way, says "attached" on standard output and keeps it until the
// release file appears; then detaches and exits.
//
//   pos_holder DATABASE RELEASE_FILE
#include <unistd.h>

#include <exception>
#include <iostream>

#include "pos/fb_client.h"
#include "pos/ib_database.h"
#include "pos/ib_transaction.h"
#include "pos/pos_settings.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pos_holder DATABASE RELEASE_FILE" << std::endl;
    return 2;
  }
  try {
    veltrix::TIBDatabase database;
    veltrix::TIBTransaction transaction;
    veltrix::ApplyPosSettings(database, transaction);
    database.SetDatabaseName(argv[1]);
    database.Open();
    std::cout << "attached" << std::endl;
    while (access(argv[2], F_OK) != 0) usleep(20000);
    database.Close();
  } catch (const std::exception& e) {
    std::cout << "error: " << e.what() << std::endl;
    return 1;
  }
  veltrix::ShutDownClient();
  return 0;
}
