// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's numbered message texts: error texts, pieces of reports and
// prompts, fatal conditions, start-up failures and low-level faults.
//
// glidebar keeps the program's historical names, in capitals (OPENCHANNEL,
// DISPLAYROW ...), and rounds its arithmetic through float on purpose: each
// value is held in single precision, as the program has always held it,
// and that rounding is what makes the script byte-exact: the same sums in
// double or int change the output.
#ifndef GLIDEBAR_RUNTIME_MESSAGES_H_
#define GLIDEBAR_RUNTIME_MESSAGES_H_

#include <cstdint>
#include <span>
#include <string_view>

namespace glidebar::runtime {

// Error numbers that the services raise.
namespace err {
inline constexpr std::uint16_t kIllegalFunctionCall = 5;
inline constexpr std::uint16_t kOverflow = 6;
inline constexpr std::uint16_t kOutOfMemory = 7;
inline constexpr std::uint16_t kTypeMismatch = 13;
inline constexpr std::uint16_t kOutOfStringSpace = 14;
inline constexpr std::uint16_t kDeviceTimeout = 24;
inline constexpr std::uint16_t kDeviceFault = 25;
inline constexpr std::uint16_t kOutOfPaper = 27;
inline constexpr std::uint16_t kBadFileNameOrNumber = 52;
inline constexpr std::uint16_t kFileNotFound = 53;
inline constexpr std::uint16_t kBadFileMode = 54;
inline constexpr std::uint16_t kFileAlreadyOpen = 55;
inline constexpr std::uint16_t kDeviceIoError = 57;
inline constexpr std::uint16_t kDiskFull = 61;
inline constexpr std::uint16_t kInputPastEnd = 62;
inline constexpr std::uint16_t kBadFileName = 64;
inline constexpr std::uint16_t kTooManyFiles = 67;
inline constexpr std::uint16_t kDeviceUnavailable = 68;
inline constexpr std::uint16_t kPermissionDenied = 70;
inline constexpr std::uint16_t kPathFileAccessError = 75;
inline constexpr std::uint16_t kPathNotFound = 76;
}  // namespace err

// Message numbers of the other groups that the tool uses by name.
namespace msg {
inline constexpr std::uint16_t kHitAnyKey = 0x8007;
inline constexpr std::uint16_t kIn = 0x8008;
inline constexpr std::uint16_t kModule = 0x800B;
inline constexpr std::uint16_t kAtAddress = 0x800C;
inline constexpr std::uint16_t kStringSpaceCorrupt = 0x9000;
inline constexpr std::uint16_t kOutOfStackSpace = 0x9007;
inline constexpr std::uint16_t kNoLineNumber = 0x9400;
inline constexpr std::uint16_t kStartupFirst = 0x9800;
inline constexpr std::uint16_t kStartupOutOfMemory = 0x9802;
inline constexpr std::uint16_t kMemoryArenaError = 0x9803;
inline constexpr std::uint16_t kFarHeapCorrupt = 0x9804;
inline constexpr std::uint16_t kLowLevelFaultPrefix = 0x9AFF;
inline constexpr std::uint16_t kEndMark = 0xFFFF;
}  // namespace msg

struct MessageEntry {
  std::uint16_t number;
  std::string_view text;
};

// Every entry in table order, ended by an entry numbered 0xFFFF.
std::span<const MessageEntry> MESSAGETABLE();

// The text of a message number: an error n (high byte 0) is looked up as
// 0x1000 + n; a number without an entry gives "Unprintable error".
std::string_view MESSAGETEXT(std::uint16_t number);

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_MESSAGES_H_
