// SPDX-License-Identifier: GPL-3.0-or-later
// The record of one open text file channel.
//
// glidebar keeps the program's historical names, in capitals (OPENCHANNEL,
// DISPLAYROW ...), and rounds its arithmetic through float on purpose: each
// value is held in single precision, as the program has always held it,
// and that rounding is what makes the script byte-exact: the same sums in
// double or int change the output.
#ifndef GLIDEBAR_RUNTIME_FILE_CHANNEL_H_
#define GLIDEBAR_RUNTIME_FILE_CHANNEL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "glidebar/runtime/os.h"

namespace glidebar::runtime {

enum class ChannelMode : std::uint8_t { kInput, kOutput, kRandom, kAppend, kBinary };

// Device codes; 0 is a disk channel (anything the host opens by name).
namespace device {
inline constexpr std::int8_t kDisk = 0;
inline constexpr std::int8_t kKybd = -1;
inline constexpr std::int8_t kScrn = -2;
inline constexpr std::int8_t kCons = -3;
inline constexpr std::int8_t kCom1 = -4;
inline constexpr std::int8_t kCom2 = -5;
inline constexpr std::int8_t kLpt1 = -6;
inline constexpr std::int8_t kLpt2 = -7;
inline constexpr std::int8_t kLpt3 = -8;
inline constexpr std::int8_t kPipe = -9;
}  // namespace device

inline constexpr int kNoHandle = -1;

struct FILECHANNEL {
  std::uint8_t number = 0;
  ChannelMode mode = ChannelMode::kInput;
  int handle = kNoHandle;
  std::int8_t device = device::kDisk;
  std::uint8_t width = 255;  // 255: lines are never broken
  bool more_data = true;
  bool truncate_pending = false;
  bool char_device = false;
  std::uint16_t count = 0;           // input: bytes the last fill put in the buffer
  std::uint16_t position = 0;        // input: next unread byte; output: bytes waiting
  std::vector<std::uint8_t> buffer;  // its size is the buffer size
  std::string full_name;             // canonical name of a disk channel
  FileId file_id;                    // the disk file itself, whatever its name
  bool identified = false;
};

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_FILE_CHANNEL_H_
