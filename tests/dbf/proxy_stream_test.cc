/*
 * Tests TProxyStream over its three storages (a file, an inner memory stream and a lent outer
 * stream), plus the platform file helpers beside it. File tests work on a fresh ten-byte file and
 * open proxies with packed access modes, then check reads, writes, seeks, truncation, share modes
 * and byte-range locks. What another program sees is checked by running the lock_child program and
 * comparing its exit status with kGranted or kRefused. LoadFromFile is checked on each storage,
 * with GlobalMemMgr's count and serial showing how many tracked buffers a load takes and whether
 * it gives them back. Outer-stream locks are settled by the OnLockEvent and OnUnlockEvent
 * handlers.
 */
#include "dbf/proxy_stream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbf/errors.h"
#include "dbf/mem_mgr.h"
#include "test_util.h"

namespace qxdbf {
namespace {

using qxdbf_test::ChildProgram;
using qxdbf_test::ReadAll;
using qxdbf_test::RunProgram;
using qxdbf_test::TempDir;
using qxdbf_test::WriteAll;

constexpr uint32_t kShared = qxdbf::kReadWriteShared;     // read-write, shared with everybody
constexpr uint32_t kExclusive = qxdbf::kReadWriteExclusive;  // read-write, nobody else
// The largest signed 32-bit position: Seek may reach it, but no seek or write may go past it.
constexpr int32_t kMaxPosition = 2147483647;

// Clipper lock positions: the header byte, record n at kHeaderByte + n, and
// the file lock over the next 1000000000 bytes.
constexpr uint32_t kHeaderByte = 1000000000;
// The file lock starts one byte after the header byte, so a file lock and a header lock can be
// held side by side.
constexpr uint32_t kFileLockStart = 1000000001;
// Ends at 1000000001 + 1000000000 - 1 = 2000000000, which is record 1000000000; byte 2000000001 is
// the first one outside.
constexpr uint32_t kFileLockLength = 1000000000;

// Exit statuses of the child program, compared with what RunProgram answers.
constexpr int kGranted = 0;
constexpr int kRefused = 1;

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  // The i / 251 term shifts the sequence every 251 bytes, so the pattern does not repeat every 256
  // bytes and a chunk copied to the wrong offset shows up. For example, i = 1 gives 7, and i = 251
  // gives (1757 + 1) mod 256 = 222.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

int Child(const std::vector<std::string>& args) {
  // The child's path comes first, then the caller's arguments in order.
  std::vector<std::string> argv{ChildProgram("lock_child")};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv);
}

// Asks a separate process to lock the range, so the answer shows whether this process's locks keep
// other programs out.
int ChildLock(const std::string& path, uint32_t offset, uint32_t length) {
  return Child({"lock", path, std::to_string(offset), std::to_string(length)});
}

class ProxyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Holds the digits '0' to '9', so each byte's offset equals its digit, which makes positions
    // easy to read in the checks.
    path_ = dir_.File("t.dbf");
    WriteAll(path_, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
  }

  // Opens `proxy` on the test file with `packed`; answers IsOpen().
  bool OpenOn(TProxyStream& proxy, uint32_t packed, const std::string& path = "") {
    // An empty path means the fixture's own file.
    proxy.SetFileName(path.empty() ? path_ : path);
    proxy.AccessMode().SetAccessMode(packed);
    // A failed Open is reported by IsOpen() rather than by raising, as the missing-file case
    // relies on.
    proxy.Open();
    return proxy.IsOpen();
  }

  TempDir dir_;
  std::string path_;
};

TEST_F(ProxyFileTest, OpenHonoursThePackedAccessAndRefusesInvalidModes) {
  struct Case {
    uint32_t packed;
    bool opens;
    bool reads;
    bool writes;
  };
  // The low bits pick the access and the 0x10 to 0x70 bits the sharing. The rows that fail show
  // that access 3 and share values 0x50 and above are refused, whatever the other half holds.
  const Case cases[] = {
      {0x00, true, true, false},   {0x10, true, true, false},
      {0x20, true, true, false},   {0x40, true, true, false},
      {0x01, true, false, true},   {0x31, true, false, true},
      {kShared, true, true, true}, {kExclusive, true, true, true},
      {0x03, false, false, false},  // access 3
      {0x13, false, false, false}, {0x50, false, false, false},
      {0x60, false, false, false},  // deny-write and deny-none together
      {0x70, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    TProxyStream proxy;
    ASSERT_EQ(OpenOn(proxy, c.packed), c.opens);
    uint8_t byte = 0;
    // A proxy that did not open answers -1 to both calls. One opened write-only also answers -1 to
    // the read.
    EXPECT_EQ(proxy.Read(&byte, 1), c.reads ? 1 : -1);
    EXPECT_EQ(proxy.Write("x", 1), c.writes ? 1 : -1);
    // The mode that was asked for is recorded even when the open was refused.
    EXPECT_EQ(proxy.AccessMode().LastAccessMode(), c.packed);
  }
  // Each accepted write lands at position 0 and overwrites a byte, so the size stays at ten.
  EXPECT_EQ(ReadAll(path_).size(), 10u);
}

TEST_F(ProxyFileTest, OpenOfAMissingFileStaysClosedAndCreatesNothing) {
  TProxyStream proxy;
  const std::string missing = dir_.File("missing.dbf");
  EXPECT_FALSE(OpenOn(proxy, kShared, missing));
  EXPECT_FALSE(FileExists(missing));
  // The text is the platform's wording for ENOENT.
  EXPECT_EQ(proxy.LastErrorText(), PlatformFile::ErrorText(ENOENT));
  // Even a zero-byte read fails, so a closed proxy is reported before the count is looked at.
  EXPECT_EQ(proxy.Read(nullptr, 0), -1);
  EXPECT_EQ(proxy.GetSize(), -1);
  EXPECT_FALSE(proxy.Lock(kHeaderByte, 1));
  proxy.Close();  // closing a closed proxy does nothing
  proxy.Close();
  EXPECT_FALSE(proxy.IsOpen());
}

TEST_F(ProxyFileTest, OpenRefusesADirectory) {
  TProxyStream proxy;
  EXPECT_FALSE(OpenOn(proxy, qxdbf::kReadShared, dir_.path()));
}

TEST_F(ProxyFileTest, SeekFollowsTheSigned32BitRules) {
  TProxyStream proxy;
  ASSERT_TRUE(OpenOn(proxy, kShared));
  // Origins: 0 is the start, 1 the current position, 2 the end. The trace is 4, then 4 + 3 = 7,
  // then 10 - 2 = 8.
  EXPECT_EQ(proxy.Seek(4, 0), 4);
  EXPECT_EQ(proxy.Seek(3, 1), 7);
  EXPECT_EQ(proxy.Seek(-2, 2), 8);
  // 8 - 9 = -1 would be before byte 0.
  EXPECT_EQ(proxy.Seek(-9, 1), -1);  // before the start
  EXPECT_EQ(proxy.Seek(0, 3), -1);   // unknown origin
  EXPECT_EQ(proxy.Seek(0, 1), 8);    // failures leave the position
  EXPECT_EQ(proxy.Seek(kMaxPosition, 0), kMaxPosition);
  EXPECT_EQ(proxy.Seek(1, 1), -1);     // past 2147483647
  // The byte would occupy position 2147483647 and end at 2^31.
  EXPECT_EQ(proxy.Write("x", 1), -1);  // would end past 2147483647
  // None of the refused calls changed the file.
  EXPECT_EQ(proxy.GetSize(), 10);

  // Past the end is a valid position; writing there fills the gap with zeros.
  EXPECT_EQ(proxy.Seek(14, 0), 14);
  // Bytes 10 to 13 become zeros and the 'z' goes at 14.
  EXPECT_EQ(proxy.Write("z", 1), 1);
  EXPECT_EQ(proxy.GetSize(), 15);
  const std::vector<uint8_t> bytes = ReadAll(path_);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 0,
                                         0, 'z'}));
}

TEST_F(ProxyFileTest, ReadStopsAtTheEndAndGetSizeKeepsThePosition) {
  TProxyStream proxy;
  ASSERT_TRUE(OpenOn(proxy, kShared));
  ASSERT_EQ(proxy.Seek(6, 0), 6);
  EXPECT_EQ(proxy.GetSize(), 10);
  char buffer[8] = {};
  // A short read is the end of the file: one call, not asked again.
  const int64_t reads = ThreadPlatformCalls().reads;
  // Starting at 6, only four of the eight bytes asked for remain. The counter shows exactly one
  // platform read, with no retry after the short result.
  EXPECT_EQ(proxy.Read(buffer, 8), 4);
  EXPECT_EQ(ThreadPlatformCalls().reads, reads + 1);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(proxy.Read(buffer, 8), 0);
  // A negative count fails rather than reading nothing.
  EXPECT_EQ(proxy.Read(buffer, -1), -1);
}

TEST_F(ProxyFileTest, TruncateEndsTheFileAtThePosition) {
  TProxyStream proxy;
  ASSERT_TRUE(OpenOn(proxy, kShared));
  ASSERT_EQ(proxy.Seek(4, 0), 4);
  // Cuts at the current position (4) and leaves the position there.
  EXPECT_TRUE(proxy.Truncate());
  EXPECT_EQ(proxy.GetSize(), 4);
  EXPECT_EQ(proxy.Seek(0, 1), 4);
  proxy.Close();
  EXPECT_EQ(ReadAll(path_), (std::vector<uint8_t>{'0', '1', '2', '3'}));
}

TEST_F(ProxyFileTest, CreateStorageReplacesAFileNobodyHasOpen) {
  TProxyStream proxy;
  proxy.SetFileName(path_);
  // CreateStorage opens the file in a mode of its own, ignoring this one.
  proxy.AccessMode().SetAccessMode(0x00);  // the access mode plays no part
  proxy.CreateStorage();
  ASSERT_TRUE(proxy.IsOpen());
  EXPECT_EQ(proxy.GetSize(), 0);
  EXPECT_EQ(proxy.Write("abc", 3), 3);
  // The new file is held with no sharing, so even a shared open from another program fails.
  EXPECT_EQ(Child({"open-shared", path_}), kRefused);  // created with no sharing

  const std::string fresh = dir_.File("new.dbf");
  TProxyStream other;
  other.SetFileName(fresh);
  // It also makes a file that did not exist yet.
  other.CreateStorage();
  EXPECT_TRUE(other.IsOpen());
  EXPECT_TRUE(FileExists(fresh));
}

TEST_F(ProxyFileTest, CreateStorageLeavesAFileSomeoneHasOpenUntouched) {
  TProxyStream holder;
  ASSERT_TRUE(OpenOn(holder, kShared));
  TProxyStream proxy;
  proxy.SetFileName(path_);
  // With another proxy holding the file, CreateStorage neither opens nor empties it.
  proxy.CreateStorage();
  EXPECT_FALSE(proxy.IsOpen());
  EXPECT_EQ(ReadAll(path_).size(), 10u);
}

// Share modes between two proxies of this process: each open is its own
// descriptor, so they keep each other out as handles do.
TEST_F(ProxyFileTest, ShareModesBetweenProxiesOfOneProcess) {
  struct Case {
    uint32_t first;
    uint32_t second;
    bool second_opens;
  };
  const Case cases[] = {
      {kShared, kShared, true},     {kShared, kExclusive, false},
      {kExclusive, kShared, false}, {kExclusive, kExclusive, false},
      {0, kReadShared, false},  // "no sharing" is exclusive
      {kShareDenyWriteBit, kReadWriteShared, true},
      {kShareExclusiveBit | kShareDenyWriteBit, kReadShared, true},
      {kReadShared, kReadExclusive, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    TProxyStream first;
    TProxyStream second;
    ASSERT_TRUE(OpenOn(first, c.first));
    // The second open succeeds or fails because of the first open alone.
    EXPECT_EQ(OpenOn(second, c.second), c.second_opens);
    first.Close();
    // Once the first proxy is closed, every second mode opens, so the refusals above came from the
    // first open only.
    EXPECT_TRUE(OpenOn(second, c.second));
  }
}

TEST_F(ProxyFileTest, AnExclusiveOpenKeepsOtherProgramsOut) {
  {
    TProxyStream proxy;
    ASSERT_TRUE(OpenOn(proxy, kExclusive));
    EXPECT_EQ(Child({"open-shared", path_}), kRefused);
    EXPECT_EQ(Child({"open-exclusive", path_}), kRefused);
  }  // destruction closes
  EXPECT_EQ(Child({"open-exclusive", path_}), kGranted);
}

TEST_F(ProxyFileTest, ASharedOpenKeepsAnotherProgramsExclusiveOpenOut) {
  TProxyStream proxy;
  ASSERT_TRUE(OpenOn(proxy, kShared));
  EXPECT_EQ(Child({"open-exclusive", path_}), kRefused);
  // Other shared opens still succeed alongside this one.
  EXPECT_EQ(Child({"open-shared", path_}), kGranted);
}

TEST_F(ProxyFileTest, ALockedByteIsRefusedToOtherProgramsAndProxiesUntilUnlocked) {
  const uint32_t record5 = kHeaderByte + 5;
  TProxyStream proxy;
  TProxyStream second;
  ASSERT_TRUE(OpenOn(proxy, kShared));
  ASSERT_TRUE(OpenOn(second, kShared));
  ASSERT_TRUE(proxy.Lock(record5, 1));

  // The held byte is refused to the child's own lock, to its posix-lock request and to another
  // proxy in this same process.
  EXPECT_EQ(ChildLock(path_, record5, 1), kRefused);
  EXPECT_EQ(Child({"posix-lock", path_, std::to_string(record5), "1"}), kRefused);
  EXPECT_FALSE(second.Lock(record5, 1));
  // Locking one byte leaves its neighbour free.
  EXPECT_EQ(ChildLock(path_, record5 + 1, 1), kGranted);
  EXPECT_TRUE(second.Lock(record5 + 1, 1));

  ASSERT_TRUE(proxy.Unlock(record5, 1));
  EXPECT_EQ(ChildLock(path_, record5, 1), kGranted);
  EXPECT_EQ(Child({"posix-lock", path_, std::to_string(record5), "1"}), kGranted);
  EXPECT_TRUE(second.Lock(record5, 1));
}

TEST_F(ProxyFileTest, TheFileLockRangeCoversTheRecordsButNotTheHeaderByte) {
  TProxyStream proxy;
  ASSERT_TRUE(OpenOn(proxy, kShared));
  // Locks records 1 to 1000000000 without the header byte.
  ASSERT_TRUE(proxy.Lock(kFileLockStart, kFileLockLength));
  struct Case {
    uint32_t offset;
    int expected;
  };
  const Case cases[] = {
      {kHeaderByte + 1, kRefused},           // record 1
      {kHeaderByte + 1000000000, kRefused},  // record 1000000000, the last byte
      {kHeaderByte, kGranted},               // header
      {kFileLockStart + kFileLockLength, kGranted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(ChildLock(path_, c.offset, 1), c.expected);
  }
  // Two locks of one proxy on separate ranges coexist.
  EXPECT_TRUE(proxy.Lock(kHeaderByte, 1));
  EXPECT_TRUE(proxy.Unlock(kFileLockStart, kFileLockLength));
  // Once the file range is released, only the header byte stays held.
  EXPECT_EQ(ChildLock(path_, kHeaderByte + 250, 1), kGranted);
  EXPECT_EQ(ChildLock(path_, kHeaderByte, 1), kRefused);
}

TEST_F(ProxyFileTest, LocksOfOneProxyFollowTheHandleRules) {
  TProxyStream proxy;
  ASSERT_TRUE(OpenOn(proxy, kShared));
  // Holds bytes 100 to 109.
  ASSERT_TRUE(proxy.Lock(100, 10));
  EXPECT_FALSE(proxy.Lock(100, 10));  // the same range again
  EXPECT_FALSE(proxy.Lock(105, 1));   // inside
  EXPECT_FALSE(proxy.Lock(95, 6));    // overlapping the start
  EXPECT_FALSE(proxy.Lock(109, 5));   // overlapping the end
  EXPECT_FALSE(proxy.Lock(0, 200));   // around it
  // Holds bytes 110 to 114, which touches the first range without overlapping it.
  EXPECT_TRUE(proxy.Lock(110, 5));    // adjacent
  // Holds bytes 90 to 99.
  EXPECT_TRUE(proxy.Lock(90, 10));    // adjacent below
  EXPECT_FALSE(proxy.Lock(200, 0));   // an empty range locks nothing

  // An unlock must name exactly one range that is held. Part of a range, more than a range, a
  // range never locked, or the file range not held all fail.
  EXPECT_FALSE(proxy.Unlock(100, 5));   // part of a held range
  EXPECT_FALSE(proxy.Unlock(100, 15));  // more than a held range
  EXPECT_FALSE(proxy.Unlock(300, 1));   // never locked
  EXPECT_FALSE(proxy.Unlock(kFileLockStart, kFileLockLength));
  EXPECT_TRUE(proxy.Unlock(100, 10));
  EXPECT_FALSE(proxy.Unlock(100, 10));  // already released
  EXPECT_EQ(ChildLock(path_, 100, 10), kGranted);
  // Byte 110 is in 110..114 and byte 99 is in 90..99, both still held.
  EXPECT_EQ(ChildLock(path_, 110, 1), kRefused);  // the neighbours are still held
  EXPECT_EQ(ChildLock(path_, 99, 1), kRefused);
}

TEST_F(ProxyFileTest, CloseReleasesAndForgetsEveryLock) {
  TProxyStream proxy;
  ASSERT_TRUE(OpenOn(proxy, kShared));
  ASSERT_TRUE(proxy.Lock(kHeaderByte, 1));
  ASSERT_TRUE(proxy.Lock(kFileLockStart, kFileLockLength));
  proxy.Close();
  EXPECT_EQ(ChildLock(path_, kHeaderByte, 1), kGranted);
  EXPECT_EQ(ChildLock(path_, kHeaderByte + 3, 1), kGranted);
  ASSERT_TRUE(OpenOn(proxy, kShared));
  // After a close and reopen, the earlier locks are forgotten, so unlocking them fails and the
  // byte can be locked again.
  EXPECT_FALSE(proxy.Unlock(kHeaderByte, 1));
  EXPECT_TRUE(proxy.Lock(kHeaderByte, 1));

  // Another descriptor of the file coming and going leaves them alone.
  {
    TProxyStream other;
    ASSERT_TRUE(OpenOn(other, kShared));
  }
  // Closing another descriptor of the same file leaves this proxy's lock in place, which plain
  // POSIX record locks would not do.
  EXPECT_EQ(ChildLock(path_, kHeaderByte, 1), kRefused);

  // Reopening an open proxy is a close and an open: its locks go too.
  ASSERT_TRUE(OpenOn(proxy, kShared));
  EXPECT_EQ(ChildLock(path_, kHeaderByte, 1), kGranted);
}

TEST_F(ProxyFileTest, AReadOnlyProxyLocksAgainstWriters) {
  TProxyStream reader;
  ASSERT_TRUE(OpenOn(reader, qxdbf::kReadShared));
  // A read-only proxy's lock holds other programs and other proxies out just as a writer's does.
  ASSERT_TRUE(reader.Lock(kHeaderByte, 1));
  EXPECT_EQ(ChildLock(path_, kHeaderByte, 1), kRefused);
  TProxyStream writer;
  ASSERT_TRUE(OpenOn(writer, kShared));
  EXPECT_FALSE(writer.Lock(kHeaderByte, 1));
  EXPECT_TRUE(reader.Unlock(kHeaderByte, 1));
  EXPECT_TRUE(writer.Lock(kHeaderByte, 1));
}

// LoadFromFile on each kind of storage, which holds stale content: the
// content is replaced whole (more than two copy buffers' worth) and the
// position is back at the start; a missing source raises and leaves the
// content as it was; no tracked buffer is kept.
TEST(ProxyLoadFromFileTest, ReplacesTheContentOfEachStorageAndRewinds) {
  const std::vector<uint8_t> content = Pattern(150000);
  for (const TProxyStreamType type : {pstFile, pstInnerStream, pstOuterStream}) {
    SCOPED_TRACE("storage type " + std::to_string(type));
    TempDir dir;
    const std::string source = dir.File("source.bin");
    WriteAll(source, content);
    const std::string path = dir.File("t.dbf");
    TMemoryStream outer;
    TProxyStream proxy;
    proxy.SetProxyStreamType(type);
    if (type == pstFile) {
      // The old file is longer than the new content, so matching content also proves the file was
      // cut to 150000 bytes.
      WriteAll(path, Pattern(200000));
      proxy.SetFileName(path);
      proxy.AccessMode().SetAccessMode(kShared);
      proxy.Open();
    } else if (type == pstInnerStream) {
      proxy.CreateStorage();
    } else {
      proxy.SetOuterStream(&outer);
      proxy.Open();
    }
    ASSERT_TRUE(proxy.IsOpen());
    if (type != pstFile) {
      // The memory storages start with 13 stale bytes.
      ASSERT_EQ(proxy.Write("stale content", 13), 13);
    }
    // Moved off 0 so that the rewind after the load can be seen.
    ASSERT_EQ(proxy.Seek(5, 0), 5);
    // What the storage holds, read past the proxy.
    const auto stored = [&]() -> std::vector<uint8_t> {
      if (type == pstFile) return ReadAll(path);
      return type == pstInnerStream ? proxy.InnerStream().Data() : outer.Data();
    };

    const size_t tracked = GlobalMemMgr().Count();
    // Count is the number of tracked buffers alive; NextSerial advances once for each buffer
    // handed out.
    const uint64_t serial = GlobalMemMgr().NextSerial();
    proxy.LoadFromFile(source);
    EXPECT_EQ(stored(), content);
    EXPECT_EQ(proxy.Seek(0, 1), 0);
    EXPECT_EQ(proxy.GetSize(), 150000);
    EXPECT_EQ(GlobalMemMgr().Count(), tracked);
    // The file is copied through one tracked buffer for the whole copy.
    if (type == pstFile) {
      // One new serial means a single buffer was taken for the whole copy.
      EXPECT_EQ(GlobalMemMgr().NextSerial(), serial + 1);
    }

    // A source that cannot be opened raises before the storage is touched.
    EXPECT_THROW(proxy.LoadFromFile(dir.File("missing.bin")), EQxDBFIoError);
    EXPECT_EQ(stored(), content);
  }
}

TEST_F(ProxyFileTest, LoadFromFileRefusesAReadOnlyProxy) {
  const std::string source = dir_.File("source.bin");
  WriteAll(source, Pattern(100));
  const std::vector<uint8_t> before = ReadAll(path_);
  TProxyStream reader;
  ASSERT_TRUE(OpenOn(reader, qxdbf::kReadShared));
  const size_t tracked = GlobalMemMgr().Count();
  // Refused before any buffer is taken or any byte is written.
  EXPECT_THROW(reader.LoadFromFile(source), EQxDBFIoError);
  EXPECT_EQ(GlobalMemMgr().Count(), tracked);
  EXPECT_EQ(ReadAll(path_), before);
}

// A write that fails part-way, once the buffer is taken, still gives the
// buffer back. Run in a child process whose file-size limit is lowered;
// answers its exit status: 0 when the load raised and the tracker holds what
// it held before.
int LoadUnderFileSizeLimit(TProxyStream& proxy, const std::string& source) {
  // Ignoring SIGXFSZ turns a write past the limit into a failed write instead of killing the
  // process.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit;
  // 100000 bytes is below the 150000-byte source, so the copy fails part-way.
  limit.rlim_cur = limit.rlim_max = 100000;
  // Exit status 2 means the limit could not be set at all.
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
  const size_t tracked = GlobalMemMgr().Count();
  try {
    proxy.LoadFromFile(source);
  } catch (const EQxDBFIoError&) {
    // 0 only when the raised error left the tracker's count where it was.
    return GlobalMemMgr().Count() == tracked ? 0 : 1;
  }
  return 1;
}

TEST_F(ProxyFileTest, LoadFromFileGivesTheBufferBackWhenAWriteFails) {
  const std::string source = dir_.File("source.bin");
  WriteAll(source, Pattern(150000));
  TProxyStream proxy;
  ASSERT_TRUE(OpenOn(proxy, kShared));
  // The death test runs the body in a child process, so the lowered limit never reaches the other
  // tests. _Exit passes the status out without running any cleanup.
  EXPECT_EXIT(std::_Exit(LoadUnderFileSizeLimit(proxy, source)), ::testing::ExitedWithCode(0), "");
}

TEST(ProxyInnerStreamTest, ContentSurvivesCloseAndCreateStorageEmptiesIt) {
  TProxyStream proxy;
  proxy.SetProxyStreamType(pstInnerStream);
  // An inner stream accepts nothing until CreateStorage or Open.
  EXPECT_EQ(proxy.Write("abc", 3), -1);  // not open yet
  proxy.CreateStorage();
  ASSERT_TRUE(proxy.IsOpen());
  ASSERT_EQ(proxy.Write("abcdef", 6), 6);
  proxy.Close();
  EXPECT_FALSE(proxy.IsOpen());
  // While closed, even a seek fails.
  EXPECT_EQ(proxy.Seek(0, 0), -1);

  // Reopening finds the content written before the close.
  proxy.Open();
  char buffer[6] = {};
  EXPECT_EQ(proxy.Read(buffer, 6), 6);
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
  EXPECT_EQ(proxy.Seek(2, 0), 2);
  EXPECT_TRUE(proxy.Truncate());
  EXPECT_EQ(proxy.GetSize(), 2);
  // An inner stream grants every lock and unlock, including a repeat and a range never locked.
  EXPECT_TRUE(proxy.Lock(kHeaderByte, 1));
  EXPECT_TRUE(proxy.Lock(kHeaderByte, 1));
  EXPECT_TRUE(proxy.Unlock(7, 1));

  // Empties the stream and rewinds to 0.
  proxy.CreateStorage();
  EXPECT_EQ(proxy.GetSize(), 0);
  EXPECT_EQ(proxy.Seek(0, 1), 0);
}

TEST(ProxyInnerStreamTest, LoadFromFileRespectsAnExclusiveHolder) {
  TempDir dir;
  const std::string source = dir.File("source.bin");
  WriteAll(source, Pattern(10));
  TProxyStream holder;
  holder.SetFileName(source);
  holder.AccessMode().SetAccessMode(kExclusive);
  holder.Open();
  ASSERT_TRUE(holder.IsOpen());
  TProxyStream proxy;
  proxy.SetProxyStreamType(pstInnerStream);
  // Loading into an inner stream opens the source file, so an exclusive holder makes the load
  // raise.
  EXPECT_THROW(proxy.LoadFromFile(source), EQxDBFIoError);
}

class ProxyOuterStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    proxy_.SetProxyStreamType(pstOuterStream);
    proxy_.SetOuterStream(&outer_);
  }

  // Declared before the proxy, so the proxy is destroyed first and never outlives the stream it
  // was lent.
  TMemoryStream outer_;
  TProxyStream proxy_;
};

TEST_F(ProxyOuterStreamTest, WorksOnTheLentStream) {
  outer_.Write("0123456789", 10);
  proxy_.Open();
  ASSERT_TRUE(proxy_.IsOpen());
  // The proxy starts at 0 although outer_ was left at its end by the write.
  EXPECT_EQ(proxy_.Seek(0, 1), 0);
  EXPECT_EQ(proxy_.GetSize(), 10);
  // 10 - 3 = 7, which Truncate then makes the new length.
  EXPECT_EQ(proxy_.Seek(-3, 2), 7);
  EXPECT_TRUE(proxy_.Truncate());
  EXPECT_EQ(outer_.Size(), 7);
  // Empties the lent stream itself.
  proxy_.CreateStorage();
  EXPECT_EQ(outer_.Size(), 0);
  proxy_.Close();
  EXPECT_FALSE(proxy_.IsOpen());

  TProxyStream without;
  without.SetProxyStreamType(pstOuterStream);
  // With no stream lent, Open and CreateStorage leave the proxy closed, and LoadFromFile raises a
  // bad-argument error.
  without.Open();
  EXPECT_FALSE(without.IsOpen());
  without.CreateStorage();
  EXPECT_FALSE(without.IsOpen());
  EXPECT_THROW(without.LoadFromFile("anything"), EQxDBFBadArgument);
}

TEST_F(ProxyOuterStreamTest, LocksSucceedWithoutHandlers) {
  proxy_.Open();
  // With no handler set, every lock and unlock succeeds.
  EXPECT_TRUE(proxy_.Lock(kHeaderByte, 1));
  EXPECT_TRUE(proxy_.Lock(kHeaderByte, 1));
  EXPECT_TRUE(proxy_.Unlock(kFileLockStart, kFileLockLength));
}

TEST_F(ProxyOuterStreamTest, LocksAskTheHandlersWithTheFlagPresetToFalse) {
  int lock_calls = 0;
  bool grant = true;
  proxy_.OnLockEvent = [&](TProxyStream& sender, TProxyStreamType type, TStream* stream,
                           bool& success) {
    ++lock_calls;
    EXPECT_EQ(&sender, &proxy_);
    EXPECT_EQ(type, pstOuterStream);
    EXPECT_EQ(stream, &outer_);
    // The flag arrives false on each call, so a handler that leaves it alone refuses the request.
    EXPECT_FALSE(success);
    success = grant;
  };
  int unlock_calls = 0;
  proxy_.OnUnlockEvent = [&](TProxyStream&, TProxyStreamType, TStream*, bool&) {
    ++unlock_calls;  // leaves the flag as it came
  };
  EXPECT_TRUE(proxy_.Lock(1, 1));
  grant = false;
  EXPECT_FALSE(proxy_.Lock(1, 1));
  // The unlock handler leaves the flag false, so Unlock fails.
  EXPECT_FALSE(proxy_.Unlock(1, 1));
  EXPECT_EQ(lock_calls, 2);
  EXPECT_EQ(unlock_calls, 1);
}

TEST(ProxyStreamTest, ChangingTheTypeClosesTheOpenStorage) {
  TempDir dir;
  const std::string path = dir.File("t.dbf");
  WriteAll(path, Pattern(4));
  TProxyStream proxy;
  proxy.SetFileName(path);
  proxy.AccessMode().SetAccessMode(kExclusive);
  proxy.Open();
  ASSERT_TRUE(proxy.IsOpen());
  // Switching storage closes the file, which another program can then open exclusively.
  proxy.SetProxyStreamType(pstInnerStream);
  EXPECT_FALSE(proxy.IsOpen());
  EXPECT_EQ(Child({"open-exclusive", path}), kGranted);
}

TEST(ProxyStreamTest, AnUnknownStorageTypeDoesNothing) {
  TProxyStream proxy;
  // 7 names no storage type, so every call below fails or does nothing.
  proxy.SetProxyStreamType(static_cast<TProxyStreamType>(7));
  proxy.Open();
  proxy.CreateStorage();
  EXPECT_FALSE(proxy.IsOpen());
  uint8_t byte = 0;
  EXPECT_EQ(proxy.Read(&byte, 1), -1);
  EXPECT_EQ(proxy.Write(&byte, 1), -1);
  EXPECT_EQ(proxy.Seek(0, 0), -1);
  EXPECT_EQ(proxy.GetSize(), -1);
  EXPECT_FALSE(proxy.Truncate());
  EXPECT_FALSE(proxy.Lock(0, 1));
  EXPECT_FALSE(proxy.Unlock(0, 1));
}

TEST(PlatformFileHelpersTest, RenameNeverReplacesAndDeleteRemoves) {
  TempDir dir;
  const std::string a = dir.File("a.dbf");
  const std::string b = dir.File("b.dbf");
  WriteAll(a, {'a'});
  WriteAll(b, {'b'});
  EXPECT_GT(FileModificationTime(a), 0);
  // A missing file answers -1.
  EXPECT_EQ(FileModificationTime(dir.File("none")), -1);
  // Renaming onto an existing name fails and leaves the target as it was.
  EXPECT_FALSE(RenameFile(a, b));
  EXPECT_EQ(ReadAll(b), std::vector<uint8_t>{'b'});
  EXPECT_TRUE(DeleteFile(b));
  EXPECT_FALSE(FileExists(b));
  // Deleting a file that is already gone fails.
  EXPECT_FALSE(DeleteFile(b));
  EXPECT_TRUE(RenameFile(a, b));
  EXPECT_FALSE(FileExists(a));
  EXPECT_EQ(ReadAll(b), std::vector<uint8_t>{'a'});
  EXPECT_FALSE(FileExists(dir.path()));  // a directory is not a file
}

TEST(PlatformFileHelpersTest, SyncsAndTellsAMissingFileFromOtherFailures) {
  TempDir dir;
  const std::string a = dir.File("a.dbf");
  WriteAll(a, {'a'});
  PlatformFile file;
  // A never-opened file fails with EBADF, which is not counted as a missing file.
  EXPECT_FALSE(file.Sync());
  EXPECT_EQ(file.LastErrorText(), PlatformFile::ErrorText(EBADF));
  EXPECT_FALSE(file.LastFailureWasMissingFile());
  ASSERT_TRUE(file.OpenBeside(a));
  EXPECT_TRUE(file.Sync());
  EXPECT_TRUE(file.Sync(true));
  // Opening beside a missing path sets the missing-file flag.
  EXPECT_FALSE(file.OpenBeside(dir.File("none")));
  EXPECT_TRUE(file.LastFailureWasMissingFile());

  EXPECT_TRUE(SyncDirectory(dir.path()));
  EXPECT_FALSE(SyncDirectory(dir.File("none")));
  EXPECT_TRUE(LastFailureWasMissingFile());
  EXPECT_EQ(LastSystemErrorText(), PlatformFile::ErrorText(ENOENT));
  // A regular file given as a directory fails, and this failure is not taken for a missing file.
  EXPECT_FALSE(SyncDirectory(a));  // a file is not a directory
  EXPECT_FALSE(LastFailureWasMissingFile());

  std::string name = dir.File("QxTXXXXXX");
  // The XXXXXX is replaced in place inside name's buffer, so the string itself now holds the new
  // file's name.
  ASSERT_TRUE(CreateUniqueFile(name.data()));
  EXPECT_NE(name, dir.File("QxTXXXXXX"));
  EXPECT_TRUE(FileExists(name));
  std::string nowhere = dir.File("none/QxTXXXXXX");
  // Fails when the directory in the template does not exist.
  EXPECT_FALSE(CreateUniqueFile(nowhere.data()));
}

}  // namespace
}  // namespace qxdbf
