/*
 * Splits bytes from a file descriptor into lines through a 64 KiB buffer. Next takes lines from
 * the unread range [start_, end_) and calls Fill only when no newline is left there. Fill runs the
 * before_wait hook, then reads, retrying when a signal interrupts the read. It records end of
 * input so the descriptor is not read again after read has returned 0.
 */
#include "cli/input_lines.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "dbf/errors.h"

namespace qxdbf_cli {

namespace {

constexpr size_t kReadSize = 1 << 16;

}  // namespace

InputLines::InputLines(int fd, std::function<void()> before_wait)
    : fd_(fd), before_wait_(std::move(before_wait)), buffer_(kReadSize) {}

bool InputLines::Next(std::string& line) {
  line.clear();
  for (;;) {
    const char* begin = buffer_.data() + start_;
    const void* newline = std::memchr(begin, '\n', end_ - start_);
    if (newline != nullptr) {
      const size_t length = static_cast<size_t>(static_cast<const char*>(newline) - begin);
      line.append(begin, length);
      // Moves past the newline itself, which is not part of the line.
      start_ += length + 1;
      return true;
    }
    // A line longer than what is held goes on in the next read.
    line.append(begin, end_ - start_);
    // The partial line is already copied into `line`, so the whole buffer can be reused for the
    // next read.
    start_ = end_ = 0;
    // At end of input a non-empty partial line is returned as the last line; an empty one means
    // nothing was left.
    if (!Fill()) return !line.empty();
  }
}

bool InputLines::Fill() {
  if (at_end_) return false;
  if (before_wait_) before_wait_();
  for (;;) {
    const ssize_t got = read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      end_ = static_cast<size_t>(got);
      return true;
    }
    if (got == 0) {
      at_end_ = true;
      return false;
    }
    if (errno != EINTR) throw qxdbf::EQxDBFIoError(std::string("can not read standard input: ") + std::strerror(errno));
  }
}

}  // namespace qxdbf_cli
