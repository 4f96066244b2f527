// Exceptions of the DBF engine.
//
// Every failure of the engine is an EQxDBFError carrying the message text the
// callers and the log show ("TQxSmartDBF.InternalOpen: Open error ..."). The
// subclasses only sort failures into a few kinds so that callers that care can
// tell a damaged file from a refused operation; nothing inspects codes.
// Expected outcomes (a refused lock, end of file) are return values, not
// exceptions.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qxdbf {

class EQxDBFError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The operating system refused a read, write, open or create.
class EQxDBFIoError : public EQxDBFError {
 public:
  using EQxDBFError::EQxDBFError;
};

// The bytes of a file do not form what they claim to be.
class EQxDBFCorruptFile : public EQxDBFError {
 public:
  using EQxDBFError::EQxDBFError;
};

// A caller asked for something the engine cannot do with these arguments.
class EQxDBFBadArgument : public EQxDBFError {
 public:
  using EQxDBFError::EQxDBFError;
};

// A record reached the table but one or more of its indexes could not take
// its key change (a damaged index, a full disk): the record stays, the
// indexes named lack the change until they are rebuilt. Callers must not
// repeat the write, which would store the record twice.
class EQxDBFIndexNotUpdated : public EQxDBFError {
 public:
  // "TQxDBFNTX: record <recno> was <done>, but the index <files> was not
  // updated: <reasons>"
  EQxDBFIndexNotUpdated(int32_t recno, const std::string& done, const std::string& files, const std::string& reasons)
      : EQxDBFError("TQxDBFNTX: record " + std::to_string(recno) + " was " + done + ", but the index " + files +
                    " was not updated: " + reasons),
        recno_(recno) {}
  int32_t RecNo() const { return recno_; }

 private:
  int32_t recno_;
};

// `message` + ": " + `reason`, the operating system's text for why a file
// could not be opened or created; `message` alone when there is none.
inline std::string WithSystemReason(const std::string& message, const std::string& reason) {
  return reason.empty() ? message : message + ": " + reason;
}

// "TQxSmartDBF.InternalOpen: Open error "<name>": <reason>"
inline std::string OpenErrorMessage(const std::string& name, const std::string& reason) {
  return WithSystemReason("TQxSmartDBF.InternalOpen: Open error \"" + name + "\"", reason);
}

}  // namespace qxdbf
