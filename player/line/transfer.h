// SPDX-License-Identifier: GPL-3.0-or-later
// A file transfer on the line to a board, by lrzsz's programs (rz, sz and
// their XModem and YModem forms), found on PATH when the transfer starts.
// The program's standard input and output are one end of a socket pair
// whose other end this side pumps to and from the connection, so telnet's
// escaping still applies, every byte the board sends is still the call's
// to capture, and the program never has the user's terminal (it runs in a
// session of its own, with no controlling terminal).
//
// A download is received into a private folder made inside the folder it
// is for, with rz's restricted mode (no absolute names, no ".."), and its
// files are then moved out one by one by MoveInto, each to where `place`
// says; nothing else the program left is kept. An upload sends a regular
// file of the folder named, by its plain name.
//
// A transfer that cannot be made is refused as the board expects: ten CAN
// bytes a tenth of a second apart.
#ifndef GLIDEBAR_PLAYER_LINE_TRANSFER_H_
#define GLIDEBAR_PLAYER_LINE_TRANSFER_H_

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/line/connection.h"
#include "player/line/downloads.h"

namespace glidebar::player {

// The protocols by the board's numbers: 0 XModem (checksum), 1 XModem
// (CRC), 2 XModem-1K, 3 XModem-1K-G, 4 Kermit, 5 YModem (batch), 6
// YModem-G, 7 ZModem.
inline constexpr int kProtocols = 8;
// True for those lrzsz speaks: 0, 1, 2, 5 and 7.
bool ProtocolSpoken(int protocol);
// True for those whose file names travel with the files (YModem, ZModem).
bool ProtocolNamesFiles(int protocol);

// Where a received file goes: `folder` (with `clash` for a name taken),
// or nowhere when !keep; `play` asks for its bytes back.
struct Placement {
  std::string folder;
  Clash clash = Clash::kRename;
  bool keep = true;
  bool play = false;
};

struct TransferRequest {
  bool upload = false;
  int protocol = 7;
  // A plain name: the file to send, or the name an XModem download takes.
  std::string name;
  // Uploads are read from it; downloads are received in a private folder
  // made inside it.
  std::string folder;
  // Where each file received goes, by its plain name.
  std::function<Placement(const std::string& name)> place;
};

// A file the transfer received, and where it went.
struct Received {
  std::string name;    // as the board named it (plain)
  std::string placed;  // the name it got in its folder; "" when not kept
  std::string folder;
  std::uint64_t size = 0;
  std::string bytes;    // its start, at most kPlayLimit, when placement asked to play it
  std::string refused;  // why it was not kept, when it was meant to be
};

class Transfer {
 public:
  // Bytes of a file handed back to be played, at most.
  static constexpr std::size_t kPlayLimit = 1 << 20;

  // Starts the transfer; nullptr with one line in `error` when it cannot
  // be made (a protocol not spoken, no lrzsz, no file to send, a folder
  // that cannot be written), which is then to be Refused.
  static std::unique_ptr<Transfer> Start(const TransferRequest& request, std::string* error);
  // The refusal: ten CANs sent by Pump, a tenth of a second apart, while
  // what the board sends meanwhile is passed over.
  static std::unique_ptr<Transfer> Refusal();
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Takes bytes the board sent, for the program; false when they did not
  // all fit in room().
  bool FromBoard(std::string_view bytes);
  // How many bytes of the board's FromBoard takes now.
  std::size_t room() const { return kBoardLimit - std::min(kBoardLimit, to_program_.size()); }
  // Moves what waits either way (the program's output only while the line
  // has sent all before it, so the line's queue stays bounded); false once
  // the transfer has ended.
  bool Pump(Connection& line);
  // The descriptor to wait on while the transfer runs; -1 for none.
  int fd() const { return fd_; }
  // The board has hung up: the program reads the end of its input, and
  // may yet end well (a receiver that had all it was sent).
  void BoardEnded();
  // Cancels it: the board told by ten CANs, the program ended, nothing
  // received kept.
  void Cancel(Connection& line);
  // The file under way and its bytes so far, for the status line.
  std::string file() const;
  std::uint64_t bytes() const;
  bool upload() const { return request_.upload; }
  bool refusal() const { return pid_ == 0; }

  // Once Pump has said the end: true when the program said all went well,
  // and then the files received (each moved where its placement says);
  // after a failure nothing received is kept.
  bool Finish(std::vector<Received>* received);

 private:
  static constexpr std::size_t kBoardLimit = 1 << 16;
  Transfer() = default;
  // The file to send found, or the private folder made.
  bool Prepare(std::string* error);
  // The program started on a socket pair.
  bool Launch(const std::string& program, std::string* error);
  bool Send(Connection& line);
  // Notes when a ZModem receiver has said its last word.
  void WatchForZfin(std::string_view out);
  void Reap(bool wait);
  void Stop();

  TransferRequest request_;
  pid_t pid_ = 0;  // 0 for a refusal
  int fd_ = -1;
  int status_ = -1;  // the program's wait status once it has ended
  bool eof_ = false;
  std::string private_;     // the private folder of a download
  std::string to_program_;  // the board's bytes the program has not taken
  std::uint64_t sent_ = 0;  // bytes put on the line
  int cans_ = 0;
  std::chrono::steady_clock::time_point next_can_{};
  std::string tail_;  // the program's last bytes, for a ZFIN cut between reads
  std::chrono::steady_clock::time_point zfin_at_{};
  bool over_and_out_ = false;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_LINE_TRANSFER_H_
