// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/channel.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "glidebar/runtime/console.h"
#include "glidebar/runtime/fatal.h"
#include "glidebar/runtime/host_error.h"
#include "glidebar/runtime/messages.h"
#include "glidebar/runtime/names.h"
#include "glidebar/runtime/text.h"

namespace glidebar::runtime {
namespace {

using Where = CallSite;

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr std::uint16_t kAdvancedFeatureUnavailable = 73;

using Act = HostAct;

bool IsOutput(const FILECHANNEL& ch) { return ch.mode == ChannelMode::kOutput; }

bool IsConsoleDevice(std::int8_t code) { return code == device::kScrn || code == device::kCons; }

// An output channel whose bytes wait in its buffer until it is full, to be
// flushed at its close: one whose host file is not a character device, be
// it a disk file or the plain file or FIFO that stands in for a printer or
// a serial port. The console is written at once.
bool BuffersOutput(const FILECHANNEL& ch) { return IsOutput(ch) && !ch.char_device && !IsConsoleDevice(ch.device); }

// A channel on a device, named or opened by name, whose failures are
// device I/O errors.
bool OnDevice(const FILECHANNEL& ch) { return ch.char_device || ch.device != device::kDisk; }

// Opened devices whose handle belongs to the process, not to the channel.
bool OwnsHandle(const FILECHANNEL& ch) { return ch.handle != kNoHandle && ch.device != device::kKybd; }

bool InRange(long number) { return number >= 1 && number <= 255; }

FILECHANNEL* Find(RunState& run, long number) {
  return InRange(number) ? run.channels[static_cast<std::size_t>(number)].get() : nullptr;
}

FILECHANNEL& OpenChannel(RunState& run, long number, const Where& where) {
  FILECHANNEL* ch = Find(run, number);
  if (ch == nullptr) FATALERROR(run, err::kBadFileNameOrNumber, where);
  return *ch;
}

// Frees a channel's record and closes its handle; the host's refusal to
// close is returned, not raised, so callers decide when to report it.
SysResult Release(RunState& run, std::uint8_t number) {
  std::unique_ptr<FILECHANNEL> ch = std::move(run.channels[number]);
  if (!OwnsHandle(*ch)) return SysResult{};
  return run.os.Close(ch->handle);
}

// A write or cut that failed: the channel is closed and freed first, so the
// end steps find nothing left to flush and what reached the disk stays.
[[noreturn]] void FailWrite(RunState& run, FILECHANNEL& ch, std::uint16_t error, const Where& where) {
  Release(run, ch.number);
  FATALERROR(run, error, where);
}

// Hands `n` bytes to the host in one write, after the cut of the file when
// it is pending; a refusal or a short write frees the channel and raises.
void Put(RunState& run, FILECHANNEL& ch, const std::uint8_t* bytes, std::size_t n, const Where& where) {
  if (ch.truncate_pending) {
    ch.truncate_pending = false;
    SysResult cut = run.os.TruncateHere(ch.handle);
    if (!cut.ok()) FailWrite(run, ch, ToolError(Act::kWrite, cut.error, OnDevice(ch)), where);
  }
  if (n == 0) return;
  SysResult put = run.os.Write(ch.handle, bytes, n);
  if (!put.ok()) FailWrite(run, ch, ToolError(Act::kWrite, put.error, OnDevice(ch)), where);
  if (static_cast<std::size_t>(put.value) < n)
    FailWrite(run, ch, OnDevice(ch) ? err::kDeviceIoError : err::kDiskFull, where);
}

void Flush(RunState& run, FILECHANNEL& ch, const Where& where) {
  Put(run, ch, ch.buffer.data(), ch.position, where);
  ch.position = 0;
}

// PutBytes for bytes that fill the buffer: flushes each time it is full as a
// byte arrives, moving whole runs at once. A buffer's worth that would go into
// the empty buffer and out at once, more bytes behind it, goes from its place.
[[gnu::noinline]] void PutBytesFilling(RunState& run, FILECHANNEL& ch, std::string_view bytes, const Where& where) {
  const std::size_t size = ch.buffer.size();
  while (!bytes.empty()) {
    if (ch.position == size) Flush(run, ch, where);
    if (ch.position == 0 && bytes.size() > size) {
      Put(run, ch, reinterpret_cast<const std::uint8_t*>(bytes.data()), size, where);
      bytes.remove_prefix(size);
      continue;
    }
    std::size_t n = std::min(size - ch.position, bytes.size());
    std::memcpy(ch.buffer.data() + ch.position, bytes.data(), n);
    ch.position = static_cast<std::uint16_t>(ch.position + n);
    bytes.remove_prefix(n);
  }
}

// Puts bytes into the buffer. Bytes that fit before it is full, where no
// flush can fall, are one copy in the caller; the rest go the long way.
inline void PutBytes(RunState& run, FILECHANNEL& ch, std::string_view bytes, const Where& where) {
  if (bytes.size() > ch.buffer.size() - ch.position) return PutBytesFilling(run, ch, bytes, where);
  std::memcpy(ch.buffer.data() + ch.position, bytes.data(), bytes.size());
  ch.position = static_cast<std::uint16_t>(ch.position + bytes.size());
}

// Takes the next byte of an input channel; false when there is none.
bool TakeByte(RunState& run, FILECHANNEL& ch, std::uint8_t& byte, const Where& where) {
  if (!ch.more_data) return false;
  if (ch.position == ch.count) {
    SysResult got = run.os.Read(ch.handle, ch.buffer.data(), ch.buffer.size());
    if (!got.ok()) FATALERROR(run, ToolError(Act::kRead, got.error, OnDevice(ch)), where);
    if (got.value == 0) {
      ch.more_data = false;
      return false;
    }
    ch.count = static_cast<std::uint16_t>(got.value);
    ch.position = 0;
  }
  byte = ch.buffer[ch.position++];
  if (!ch.char_device && byte == kCtrlZ) {
    --ch.position;
    ch.more_data = false;
    return false;
  }
  return true;
}

void PutBack(FILECHANNEL& ch) { --ch.position; }

// Whether a byte ends a run of plain line bytes: CR, LF, NUL or Ctrl-Z
// (bits 13, 10, 0 and 26 of the mask).
bool EndsRun(std::uint8_t byte) { return byte < 32 && ((0x04002401u >> byte) & 1u) != 0; }

// The first byte from `from` on that ends a run, or `end`. Eight bytes are
// tested at once for one below 0x1B, which every such byte is; only a word
// that holds one (a line end, a tab) is looked at byte by byte.
const std::uint8_t* FindRunEnd(const std::uint8_t* from, const std::uint8_t* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  for (; end - from >= 8; from += 8) {
    std::uint64_t word;
    std::memcpy(&word, from, sizeof word);
    if (((word - kOnes * 0x1B) & ~word & kHigh) == 0) continue;
    for (int i = 0; i < 8; ++i)
      if (EndsRun(from[i])) return from + i;
  }
  while (from != end && !EndsRun(*from)) ++from;
  return from;
}

// Joins to the line the bytes of the input buffer up to the next one that
// ends a run, as taking them one by one would, with no read: the buffer's
// end stops the run, and the next take fills it.
void TakeRun(RunState& run, FILECHANNEL& ch, std::string& line, const Where& where) {
  if (!ch.more_data) return;
  const std::uint8_t* from = ch.buffer.data() + ch.position;
  const std::uint8_t* stop = FindRunEnd(from, ch.buffer.data() + ch.count);
  if (stop == from) return;
  const auto n = static_cast<std::size_t>(stop - from);
  JoinText(run, line, std::string_view(reinterpret_cast<const char*>(from), n), where);
  ch.position = static_cast<std::uint16_t>(ch.position + n);
}

// The screen and the serial ports end a line with CR alone.
bool CrAlone(const FILECHANNEL& ch) {
  return ch.device == device::kScrn || ch.device == device::kCom1 || ch.device == device::kCom2;
}

std::string_view LineEnd(const FILECHANNEL& ch) {
  return CrAlone(ch) ? std::string_view("\r") : std::string_view("\r\n");
}

ChannelMode ParseMode(RunState& run, std::string_view mode, const Where& where) {
  char c = mode.empty() ? '\0' : mode[0];
  switch (c) {
    case 'I':
    case 'i': return ChannelMode::kInput;
    case 'O':
    case 'o': return ChannelMode::kOutput;
    case 'R':
    case 'r': return ChannelMode::kRandom;
    case 'A':
    case 'a': return ChannelMode::kAppend;
    case 'B':
    case 'b': return ChannelMode::kBinary;
    default: FATALERROR(run, err::kBadFileMode, where);
  }
}

std::unique_ptr<FILECHANNEL> NewRecord(RunState& run, std::uint8_t number, ChannelMode mode, std::size_t size,
                                       const Where& where) {
  try {
    auto ch = std::make_unique<FILECHANNEL>();
    ch->number = number;
    ch->mode = mode;
    ch->buffer.resize(size);
    return ch;
  } catch (const std::bad_alloc&) {
    FATALERROR(run, err::kOutOfMemory, where);
  }
}

// The direction a named device takes for a mode, or 54 / 68 when it
// refuses it.
std::uint16_t CheckDirection(std::int8_t code, ChannelMode& mode) {
  if (code == device::kPipe) return err::kDeviceUnavailable;
  if (code == device::kScrn && mode == ChannelMode::kRandom) mode = ChannelMode::kOutput;
  bool input = mode == ChannelMode::kInput;
  bool output = mode == ChannelMode::kOutput;
  switch (code) {
    case device::kKybd: return input ? 0 : err::kBadFileMode;
    case device::kCom1:
    case device::kCom2: return (input || output) ? 0 : err::kBadFileMode;
    default: return output ? 0 : err::kBadFileMode;
  }
}

const char* HostDevice(std::int8_t code) {
  switch (code) {
    case device::kCom1: return "/dev/ttyS0";
    case device::kCom2: return "/dev/ttyS1";
    case device::kLpt1: return "/dev/lp0";
    case device::kLpt2: return "/dev/lp1";
    case device::kLpt3: return "/dev/lp2";
    default: return nullptr;
  }
}

// The last of an open: a character device gets raw mode and a one-byte
// buffer; an output disk file waits for its first flush to be cut.
void SettleHandle(RunState& run, FILECHANNEL& ch, const Where& where) {
  if (run.os.IsCharDevice(ch.handle)) {
    ch.char_device = true;
    ch.buffer.resize(1);
    if (IsOutput(ch)) {
      SysResult raw = run.os.MakeRaw(ch.handle);
      if (!raw.ok()) FailWrite(run, ch, err::kDeviceIoError, where);
    }
  } else if (IsOutput(ch)) {
    ch.truncate_pending = true;
  }
}

// Opens a disk file for input under its host path; returns the handle.
int OpenInputFile(RunState& run, const std::string& path, const Where& where) {
  SysResult opened = run.os.OpenRead(path);
  if (!opened.ok()) FATALERROR(run, ToolError(Act::kOpenInput, opened.error), where);
  return static_cast<int>(opened.value);
}

// Opens (or creates) a disk file for output under its host path and locks
// it, so that no other run writes it at the same time; returns the handle.
int OpenOutputFile(RunState& run, const std::string& path, const Where& where) {
  SysResult opened = run.os.OpenWrite(path);
  if (!opened.ok()) {
    if (opened.error != ENOENT) FATALERROR(run, ToolError(Act::kOpenOutput, opened.error), where);
    opened = run.os.Create(path);
    if (!opened.ok()) FATALERROR(run, ToolError(Act::kCreate, opened.error), where);
  }
  const int handle = static_cast<int>(opened.value);
  SysResult locked = run.os.Lock(handle);
  if (!locked.ok()) {
    run.os.Close(handle);
    FATALERROR(run, ToolError(Act::kLock, locked.error), where);
  }
  return handle;
}

// Notes which file the channel's handle is, for the check of the inputs
// opened after it.
void Identify(RunState& run, FILECHANNEL& ch) {
  if (run.os.Identify(ch.handle, ch.file_id).ok()) ch.identified = true;
}

// The buffered output channel that has the file `id` open, if any.
FILECHANNEL* OutputHolding(RunState& run, const FileId& id) {
  for (auto& ch : run.channels) {
    if (ch && BuffersOutput(*ch) && ch->identified && ch->file_id == id) return ch.get();
  }
  return nullptr;
}

// A file that is read while an output channel holds it would be cut by
// that channel and then read back as it is written, without end, whether
// it is named as a disk file or stands behind a device. The input is
// refused with 55; an output that has not written yet is dropped
// untouched, so the file stays exactly as it was.
void RefuseInputOfAnOutput(RunState& run, FILECHANNEL& ch, const Where& where) {
  Identify(run, ch);
  FILECHANNEL* holder = ch.identified ? OutputHolding(run, ch.file_id) : nullptr;
  if (holder == nullptr) return;
  if (OwnsHandle(ch)) run.os.Close(ch.handle);
  if (holder->truncate_pending) Release(run, holder->number);
  FATALERROR(run, err::kFileAlreadyOpen, where);
}

void OpenDevice(RunState& run, std::unique_ptr<FILECHANNEL> ch, const Where& where) {
  const std::uint8_t number = ch->number;
  if (ch->device == device::kKybd) {
    // Standard input as it is: Ctrl-Z ends it, as on any channel without the
    // character-device flag. A byte at a time, so that nothing past the
    // text's end is taken from what the viewer inherits.
    ch->handle = kStdIn;
    ch->buffer.resize(1);
    RefuseInputOfAnOutput(run, *ch, where);
  } else if (!IsConsoleDevice(ch->device)) {
    const char* path = HostDevice(ch->device);
    SysResult opened = IsOutput(*ch) ? run.os.OpenWrite(path) : run.os.OpenRead(path);
    if (!opened.ok()) FATALERROR(run, ToolError(Act::kOpenDevice, opened.error, true), where);
    ch->handle = static_cast<int>(opened.value);
    if (IsOutput(*ch)) Identify(run, *ch);
    else RefuseInputOfAnOutput(run, *ch, where);
  }
  FILECHANNEL& placed = *(run.channels[number] = std::move(ch));
  if (OwnsHandle(placed)) SettleHandle(run, placed, where);
}

// Opens a disk file into the record: the host path, the open itself and,
// for input, the check against the output channels.
void OpenDiskFile(RunState& run, FILECHANNEL& ch, const Where& where) {
  const bool input = ch.mode == ChannelMode::kInput;
  HostPath host = ToHostPath(run.os, ch.full_name, input ? NameUse::kRead : NameUse::kWrite);
  if (host.host_error != 0) FATALERROR(run, ToolError(Act::kList, host.host_error), where);
  if (!host.mapped || host.directory_missing) FATALERROR(run, err::kPathNotFound, where);
  if (input) {
    ch.handle = OpenInputFile(run, host.path, where);
    RefuseInputOfAnOutput(run, ch, where);
    return;
  }
  ch.handle = OpenOutputFile(run, host.path, where);
  Identify(run, ch);
}

// The drive's directory as the tool shows it, or nothing when the host
// cannot tell it; `error` is then what a name that needs it raises.
std::optional<std::string> DriveDirectory(RunState& run, std::uint16_t& error) {
  std::string cwd;
  SysResult got = run.os.CurrentDirectory(cwd);
  if (!got.ok()) {
    error = ToolError(Act::kCurrentDirectory, got.error);
    return std::nullopt;
  }
  return DosDirectory(cwd);
}

// OPENCHANNEL's steps, in their order.
void OpenSteps(RunState& run, std::string_view mode_text, long number, std::string_view name, long record_length,
               const Where& where) {
  ChannelMode mode = ParseMode(run, mode_text, where);
  if (name.empty()) FATALERROR(run, err::kBadFileNameOrNumber, where);
  std::optional<std::int8_t> code = DeviceCode(name);
  std::string full_name;
  if (!code) {
    std::uint16_t no_directory = 0;
    const std::optional<std::string> dir = DriveDirectory(run, no_directory);
    CanonicalResult canonical = CanonicalName(name, dir ? std::optional<std::string_view>(*dir) : std::nullopt);
    if (canonical.error == err::kDeviceUnavailable && !dir) canonical.error = no_directory;
    if (canonical.error != 0) FATALERROR(run, canonical.error, where);
    full_name = std::move(canonical.full_name);
  }
  if (!InRange(number)) FATALERROR(run, err::kBadFileNameOrNumber, where);
  if (Find(run, number) != nullptr) FATALERROR(run, err::kFileAlreadyOpen, where);
  if (record_length != kDefaultRecordLength && (record_length <= 0 || record_length > 0xFFFF))
    FATALERROR(run, err::kIllegalFunctionCall, where);
  const std::size_t size =
      record_length == kDefaultRecordLength ? kDefaultBufferSize : static_cast<std::size_t>(record_length);
  const auto slot = static_cast<std::uint8_t>(number);

  if (code) {
    std::uint16_t refused = CheckDirection(*code, mode);
    if (refused != 0) FATALERROR(run, refused, where);
    auto ch = NewRecord(run, slot, mode, size, where);
    ch->device = *code;
    OpenDevice(run, std::move(ch), where);
    return;
  }
  if (mode == ChannelMode::kOutput) {
    for (const auto& other : run.channels) {
      if (other && other->device == device::kDisk && SameFullName(other->full_name, full_name))
        FATALERROR(run, err::kFileAlreadyOpen, where);
    }
  }
  if (mode != ChannelMode::kInput && mode != ChannelMode::kOutput) FATALERROR(run, kAdvancedFeatureUnavailable, where);
  auto ch = NewRecord(run, slot, mode, size, where);
  ch->full_name = std::move(full_name);
  OpenDiskFile(run, *ch, where);
  FILECHANNEL& placed = *(run.channels[slot] = std::move(ch));
  SettleHandle(run, placed, where);
}

}  // namespace

void OPENCHANNEL(RunState& run, std::string_view mode_text, long number, std::string_view name, long record_length,
                 const Where& where) {
  try {
    OpenSteps(run, mode_text, number, name, record_length, where);
  } catch (const std::bad_alloc&) {
    // No handle is open at this point: every one is placed in its record
    // before anything else is allocated.
    FATALERROR(run, err::kOutOfMemory, where);
  }
}

void WRITELINE(RunState& run, long number, std::string_view text, const Where& where) {
  FILECHANNEL& ch = OpenChannel(run, number, where);
  if (!IsOutput(ch)) FATALERROR(run, err::kBadFileMode, where);
  if (IsConsoleDevice(ch.device)) {
    ConsoleWrite(run, text);
    ConsoleWrite(run, LineEnd(ch));
    return;
  }
  if (ch.char_device) {
    // A device takes no Ctrl-Z and gets each line at once.
    for (char c : text) {
      if (static_cast<std::uint8_t>(c) != kCtrlZ) PutBytes(run, ch, std::string_view(&c, 1), where);
    }
    PutBytes(run, ch, LineEnd(ch), where);
    Flush(run, ch, where);
    return;
  }
  const std::string_view end = LineEnd(ch);
  const std::size_t need = text.size() + end.size();
  if (ch.position + need <= ch.buffer.size()) {
    // The whole line fits before the buffer is full: no flush can fall in it.
    std::uint8_t* at = ch.buffer.data() + ch.position;
    std::memcpy(at, text.data(), text.size());
    std::memcpy(at + text.size(), end.data(), end.size());
    ch.position = static_cast<std::uint16_t>(ch.position + need);
    return;
  }
  PutBytes(run, ch, text, where);
  PutBytes(run, ch, end, where);
}

void LineBlock::Clear() {
  bytes_.clear();
  ends_.clear();
}

void LineBlock::Add(std::string_view line) {
  bytes_.append(line);
  ends_.push_back(bytes_.size());
  bytes_.append("\r\n");
}

std::string_view LineBlock::Line(std::size_t i) const {
  return std::string_view(bytes_).substr(Start(i), ends_[i] - Start(i));
}

// The report's address of a failure is the line and column of the call: the
// call below keeps the place it has always had.
void CLOSEALL(RunState& run) {
  for (long number = 1; number <= 255; ++number) CLOSECHANNEL(run, number);
}

void WRITELINES(RunState& run, long number, const LineBlock& block, std::size_t lines, const Where& where) {
  FILECHANNEL& ch = OpenChannel(run, number, where);
  if (BuffersOutput(ch) && !CrAlone(ch)) {
    PutBytes(run, ch, block.bytes().substr(0, block.Start(lines)), where);
    return;
  }
  for (std::size_t i = 0; i < lines; ++i) WRITELINE(run, number, block.Line(i), where);
}

std::string READLINE(RunState& run, long number, const Where& where) {
  FILECHANNEL& ch = OpenChannel(run, number, where);
  if (ch.mode != ChannelMode::kInput) FATALERROR(run, err::kInputPastEnd, where);
  std::uint8_t byte;
  if (!TakeByte(run, ch, byte, where)) FATALERROR(run, err::kInputPastEnd, where);
  PutBack(ch);
  std::string line;
  auto append = [&](std::uint8_t b) {
    if (b == 0) return;
    char c = static_cast<char>(b);
    JoinText(run, line, std::string_view(&c, 1), where);
  };
  for (;;) {
    // Plain bytes go in as runs; a byte that may end the line comes alone.
    TakeRun(run, ch, line, where);
    if (!TakeByte(run, ch, byte, where)) return line;
    if (byte == kCr) {
      if (ch.device == device::kDisk && TakeByte(run, ch, byte, where) && byte != kLf) PutBack(ch);
      return line;
    }
    append(byte);
    if (byte == kLf) {
      // After a line feed the first other byte, even a CR, is a character.
      do {
        if (!TakeByte(run, ch, byte, where)) return line;
        append(byte);
      } while (byte == kLf);
    }
  }
}

std::int16_t ATEND(RunState& run, long number, const Where& where) {
  FILECHANNEL& ch = OpenChannel(run, number, where);
  if (ch.mode != ChannelMode::kInput) FATALERROR(run, err::kBadFileMode, where);
  std::uint8_t byte;
  if (!TakeByte(run, ch, byte, where)) return -1;
  PutBack(ch);
  return 0;
}

void CLOSECHANNEL(RunState& run, long number, const Where& where) {
  FILECHANNEL* ch = Find(run, number);
  if (ch == nullptr) return;
  if (BuffersOutput(*ch)) Flush(run, *ch, where);
  const bool on_device = OnDevice(*ch);
  SysResult closed = Release(run, ch->number);
  if (!closed.ok()) FATALERROR(run, ToolError(Act::kWrite, closed.error, on_device), where);
}

}  // namespace glidebar::runtime
