/*
 * Maps a table header's code-page byte to its code-page description by searching a fixed table.
 */
#include "dbf/language_driver.h"

namespace qxdbf {

namespace {

struct Entry {
  uint8_t byte;
  LanguageDriver driver;
};

// Several bytes share one description (four map to Windows-1252); only the four East Asian entries
// set multi_byte.
constexpr Entry kDrivers[] = {
    {0x01, {437, "code page 437", "CP437"}},
    {0x02, {850, "code page 850", "CP850"}},
    {0x03, {1252, "Windows-1252", "CP1252"}},
    {0x04, {10000, "Mac Roman", "MACINTOSH"}},
    {0x57, {1252, "Windows-1252", "CP1252"}},
    {0x58, {1252, "Windows-1252", "CP1252"}},
    {0x59, {1252, "Windows-1252", "CP1252"}},
    {0x64, {852, "code page 852", "CP852"}},
    {0x65, {866, "code page 866", "CP866"}},
    {0x66, {865, "code page 865", "CP865"}},
    {0x67, {861, "code page 861", "CP861"}},
    {0x6A, {737, "code page 737", "CP737"}},
    {0x6B, {857, "code page 857", "CP857"}},
    {0x78, {950, "code page 950 (Big5)", "BIG5", true}},
    {0x79, {949, "code page 949 (Korean)", "CP949", true}},
    {0x7A, {936, "code page 936 (GBK)", "GBK", true}},
    {0x7B, {932, "code page 932 (Shift JIS)", "CP932", true}},
    {0x7C, {874, "code page 874 (Thai)", "CP874"}},
    {0x7D, {1255, "Windows-1255", "CP1255"}},
    {0x7E, {1256, "Windows-1256", "CP1256"}},
    {0xC8, {1250, "Windows-1250", "CP1250"}},
    {0xC9, {1251, "Windows-1251", "CP1251"}},
    {0xCA, {1254, "Windows-1254", "CP1254"}},
    {0xCB, {1253, "Windows-1253", "CP1253"}},
    {0xCC, {1257, "Windows-1257", "CP1257"}},
};

}  // namespace

// A linear scan of the table. The returned pointer refers to static storage, and any byte not
// listed, including 0, gives nullptr.
const LanguageDriver* LanguageDriverOf(uint8_t code_page_byte) {
  for (const Entry& entry : kDrivers)
    if (entry.byte == code_page_byte) return &entry.driver;
  return nullptr;
}

}  // namespace qxdbf
