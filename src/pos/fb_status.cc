/*
 * Turns the library's status vectors into EIBError text. A vector counts as failed when its first
 * slot is 1 and an error code follows, and fb_interpret walks it one message line at a time.
 */
#include "pos/fb_status.h"

#include <type_traits>

#include "pos/ib_error.h"
#include "pos/ib_handle.h"

namespace veltrix {

static_assert(std::is_same_v<FB_API_HANDLE, FbHandle>, "FbHandle must be the client library's handle type");

bool Failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

std::string StatusText(const ISC_STATUS* status) {
  std::string text;
  const ISC_STATUS* cursor = status;
  char line[1024];
  while (fb_interpret(line, sizeof(line), &cursor) > 0) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  // Falls back to the bare error code when the library yields no message lines.
  if (text.empty()) text = "Unknown database error " + std::to_string(status[1]);
  return text;
}

void CheckStatus(const ISC_STATUS* status) {
  if (Failed(status)) throw EIBError(StatusText(status));
}

}  // namespace veltrix
