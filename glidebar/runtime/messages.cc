// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/messages.h"

#include <array>

namespace glidebar::runtime {
namespace {

using namespace std::string_view_literals;

// Holds the numbered texts and finds one by number with a linear scan. The high byte of a number
// is its group, and plain error numbers are stored in group 0x10. The texts are string literals,
// so the views handed out stay valid for the whole run and a lookup takes no memory, which the
// fatal report depends on. The end mark must stay the last entry, because the scan stops there;
// the array's size is deduced, so a new entry needs no count here.
constexpr std::array kTable = {
    MessageEntry{0x1002, "Syntax error"},
    MessageEntry{0x1003, "RETURN without GOSUB"},
    MessageEntry{0x1004, "Out of DATA"},
    MessageEntry{0x1005, "Illegal function call"},
    MessageEntry{0x1006, "Overflow"},
    MessageEntry{0x1007, "Out of memory"},
    MessageEntry{0x1009, "Subscript out of range"},
    MessageEntry{0x100A, "Duplicate definition"},
    MessageEntry{0x100B, "Division by zero"},
    MessageEntry{0x100D, "Type mismatch"},
    MessageEntry{0x100E, "Out of string space"},
    MessageEntry{0x1010, "String formula too complex"},
    MessageEntry{0x1013, "No RESUME"},
    MessageEntry{0x1014, "RESUME without error"},
    MessageEntry{0x1018, "Device timeout"},
    MessageEntry{0x1019, "Device fault"},
    MessageEntry{0x101B, "Out of paper"},
    MessageEntry{0x1027, "CASE ELSE expected"},
    MessageEntry{0x1028, "Variable required"},
    MessageEntry{0x1032, "FIELD overflow"},
    MessageEntry{0x1033, "Internal error"},
    MessageEntry{0x1034, "Bad file name or number"},
    MessageEntry{0x1035, "File not found"},
    MessageEntry{0x1036, "Bad file mode"},
    MessageEntry{0x1037, "File already open"},
    MessageEntry{0x1038, "FIELD statement active"},
    MessageEntry{0x1039, "Device I/O error"},
    MessageEntry{0x103A, "File already exists"},
    MessageEntry{0x103B, "Bad record length"},
    MessageEntry{0x103D, "Disk full"},
    MessageEntry{0x103E, "Input past end of file"},
    MessageEntry{0x103F, "Bad record number"},
    MessageEntry{0x1040, "Bad file name"},
    MessageEntry{0x1043, "Too many files"},
    MessageEntry{0x1044, "Device unavailable"},
    MessageEntry{0x1045, "Communication-buffer overflow"},
    MessageEntry{0x1046, "Permission denied"},
    MessageEntry{0x1047, "Disk not ready"},
    MessageEntry{0x1048, "Disk-media error"},
    MessageEntry{0x1049, "Advanced feature unavailable"},
    MessageEntry{0x104A, "Rename across disks"},
    MessageEntry{0x104B, "Path/File access error"},
    MessageEntry{0x104C, "Path not found"},
    MessageEntry{0x10FF, "Unprintable error"},
    MessageEntry{0x8000, "Redo from start"},
    MessageEntry{0x8001, "Bytes free\r"},
    MessageEntry{0x8006, "Random-number seed (-32768 to 32767)"},
    MessageEntry{0x8007, "Hit any key to return to system"},
    MessageEntry{0x8008, " in "},
    MessageEntry{0x8009, " of "},
    MessageEntry{0x800A, "line "},
    MessageEntry{0x800B, "module "},
    MessageEntry{0x800C, " at address "},
    MessageEntry{0x800D, "*Break*"},
    MessageEntry{0x9000, "String space corrupt"},
    MessageEntry{0x9005, "Error in EXE file"},
    MessageEntry{0x9006, "STOP"},
    MessageEntry{0x9007, "Out of stack space"},
    MessageEntry{0x9400, "No line number in "},
    MessageEntry{0x9800, "Requires DOS 2.10 or later"},
    MessageEntry{0x9801, "Error during run-time initialization"},
    MessageEntry{0x9802, "Out of memory"},
    MessageEntry{0x9803, "DOS memory-arena error"},
    MessageEntry{0x9804, "Far heap corrupt"},
    MessageEntry{0x9A00, "R6000\r\n- stack overflow\r\n"},
    MessageEntry{0x9A02, "R6002\r\n- floating point not loaded\r\n"},
    MessageEntry{0x9A03, "R6003\r\n- integer divide by 0\r\n"},
    MessageEntry{0x9A08, "R6008\r\n- not enough space for arguments\r\n"},
    MessageEntry{0x9A09, "R6009\r\n- not enough space for environment\r\n"},
    MessageEntry{0x9A0C, "R6012\r\n- illegal near pointer use\r\n"},
    MessageEntry{0x9A0D, "R6013\r\n- illegal far pointer use\r\n"},
    MessageEntry{0x9A0E, "R6014\r\n- control-BREAK encountered\r\n"},
    MessageEntry{0x9A0F, "R6015\r\n- unexpected interrupt\r\n"},
    MessageEntry{0x9AFF, "\r\nrun-time error "},
    MessageEntry{msg::kEndMark, ""},
};

// Stands in for numbers without an entry. It is also where error 255 lands, since 0x1000 + 255 =
// 0x10FF.
constexpr std::uint16_t kUnprintable = 0x10FF;

}  // namespace

// The span refers to the static table and includes the end mark, so a caller that loops over it
// meets the mark as an ordinary entry.
std::span<const MessageEntry> MESSAGETABLE() { return kTable; }

std::string_view MESSAGETEXT(std::uint16_t number) {
  // Error 53 is 0x35 and becomes 0x1035, "File not found". Numbers with a nonzero high byte, such
  // as 0x9802, are looked up unchanged.
  if ((number >> 8) == 0) number = static_cast<std::uint16_t>(0x1000 + number);
  // Filled in while scanning, which saves a second pass when the number turns out to have no
  // entry.
  std::string_view fallback;
  for (const MessageEntry& e : kTable) {
    // Tested before the match, so asking for 0xFFFF itself gives the fallback and not the mark's
    // own text.
    if (e.number == msg::kEndMark) break;
    if (e.number == number) return e.text;
    if (e.number == kUnprintable) fallback = e.text;
  }
  // Reached when nothing matched: error 77 becomes 0x104D, which the table lacks, so the result is
  // "Unprintable error". The same happens to gaps in the other groups, such as 0x9A01.
  return fallback;
}

}  // namespace glidebar::runtime
