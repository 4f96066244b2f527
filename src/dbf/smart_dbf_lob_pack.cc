// TQxSmartDBF: the memo pack handlers. While a pack runs every memo saved
// goes into a new memo file (the pack file) and no run is freed; closing the
// pack puts the new file in place of the old one.
//
// For a table in a file the new memo file replaces the old one by a rename
// over it, one step the system makes whole: a kill at any instant leaves
// either memo file complete under the table's memo name, never none.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "dbf/errors.h"
#include "dbf/smart_dbf.h"

namespace qxdbf {

namespace {

std::string OsInfo(int code, const std::string& text) {
  return "\r\n####> OS info\r\nError code: " + std::to_string(code) + "\r\nError message: " + text;
}

}  // namespace

void TQxSmartDBF::PackLobHandlerOpen(const std::string& name) {
  if (!memo_.Attached())
    throw EQxDBFIoError("TQxSmartDBF.PackLobHandlerOpen: the memo file \"" + lob_file_name_ + "\" is not open");
  pack_proxy_.SetProxyStreamType(pstFile);
  pack_proxy_.AccessMode().SetAccessMode(access_mode_.AccessMode());
  pack_proxy_.SetFileName(name);
  pack_proxy_.CreateStorage();
  if (!pack_proxy_.IsOpen()) throw EQxDBFIoError(OpenErrorMessage(name, pack_proxy_.LastErrorText()));
  uint8_t header[kMemoHeaderSize];
  const int32_t block_size = lob_block_size_;
  try {
    // The new file keeps the block size of the one it replaces.
    lob_block_size_ = memo_.BlockSize();
    WriteLobHeader(file_.Header().VersionByte(), pack_proxy_, header);
    lob_block_size_ = block_size;
    pack_memo_.Attach(memo_.Format(), name);
  } catch (...) {
    lob_block_size_ = block_size;
    pack_proxy_.Close();
    throw;
  }
}

void TQxSmartDBF::PackLobHandlerClose(const std::string& old_name, const std::string& new_name) {
  pack_memo_.Detach();
  if (pack_proxy_.IsOpen()) pack_proxy_.Close();
  memo_.Detach();
  if (lob_proxy_.IsOpen()) lob_proxy_.Close();
  if (storage_type_ == pstFile) {
    std::error_code error;
    std::filesystem::rename(new_name, old_name, error);
    if (error)
      throw EQxDBFIoError("TQxSmartDBF.PackLobHandlerClose: Can not rename file \"" + new_name + "\" to \"" +
                          old_name + "\" !" + OsInfo(error.value(), error.message()));
  } else {
    lob_proxy_.Open();
    lob_proxy_.LoadFromFile(new_name);
    lob_proxy_.Close();
    std::error_code error;
    if (!std::filesystem::remove(new_name, error) || error)
      throw EQxDBFIoError("TQxSmartDBF.PackLobHandlerClose: Can not delete file \"" + new_name + "\" !" +
                          OsInfo(error ? error.value() : ENOENT, error ? error.message() : "No such file"));
  }
  OpenLobHandler(file_.Header().VersionByte());
}

}  // namespace qxdbf
