// A second program holding one byte lock of a file, as another program
// walking an index holds the index's lock byte: it locks, says "ready" on
// standard output, and keeps the lock until its standard input closes.
//
//   ntx_lock_child FILE OFFSET
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbf/proxy_stream.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  qxdbf::TProxyStream proxy;
  proxy.SetFileName(argv[1]);
  proxy.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  proxy.Open();
  if (!proxy.IsOpen() || !proxy.Lock(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)), 1)) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
