// SPDX-License-Identifier: GPL-3.0-or-later
// Telnet on a TCP connection, through libtelnet: its option negotiation
// (RFC 1143) and its IAC escapes.
// libtelnet's header needs size_t before it.
#include <cstddef>

#include <libtelnet.h>

#include <algorithm>
#include <cstring>

#include "player/line/connection.h"

namespace glidebar::player {
namespace {

constexpr unsigned char kNaws = 31, kTtype = 24;

// What this end does (us) and lets the board do (him), for each option.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {kNaws, TELNET_WILL, TELNET_DONT},
    {kTtype, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

class Telnet : public Connection {
 public:
  Telnet(std::unique_ptr<Connection> tcp, int columns, int rows)
      : Connection(tcp->TakeFd()), columns_(columns), rows_(rows) {
    telnet_ = telnet_init(kOptions, &Telnet::Event, 0, this);
  }
  ~Telnet() override { telnet_free(telnet_); }

  Read ReadSome(char* buffer, std::size_t size, std::size_t* got) override {
    *got = 0;
    while (data_.empty()) {
      if (wire_.empty()) {
        char wire[4096];
        std::size_t n = 0;
        const Read read = Connection::ReadSome(wire, sizeof wire, &n);
        if (read != Read::kBytes) return read;
        wire_.assign(wire, n);
      }
      Undo();
      Flush();
      if (!failure_.empty()) {
        error_ = failure_;
        return Read::kFailed;
      }
    }
    const std::size_t n = std::min(size, data_.size());
    std::memcpy(buffer, data_.data(), n);
    data_.erase(0, n);
    *got = n;
    return Read::kBytes;
  }

  void Resize(int columns, int rows) override {
    columns_ = columns;
    rows_ = rows;
    if (!naws_) return;
    SendSize();
    Flush();
  }

  bool Send(std::string_view bytes) override {
    dropped_ = false;
    // Without BINARY a CR alone goes as CR NUL, as the network terminal's
    // rules have it.
    for (std::size_t start = 0; start < bytes.size();) {
      const std::size_t cr = binary_out_ ? std::string_view::npos : bytes.find('\r', start);
      const std::size_t end = cr == std::string_view::npos ? bytes.size() : cr + 1;
      telnet_send(telnet_, bytes.data() + start, end - start);
      if (cr != std::string_view::npos) telnet_send(telnet_, "", 1);
      start = end;
    }
    Flush();
    return !dropped_;
  }

 private:
  static void Event(telnet_t*, telnet_event_t* event, void* self) { static_cast<Telnet*>(self)->On(*event); }

  // Takes the wire's bytes through telnet, up to a command that follows
  // the board's bytes: those go to the reader first, so what the board
  // sent is answered in its order however the wire was cut. The rest
  // waits in wire_, one read of the wire at most.
  void Undo() {
    std::size_t i = 0;
    while (i < wire_.size()) {
      telnet_recv(telnet_, &wire_[i], 1);
      ++i;
      if (!data_.empty() && i < wire_.size() && static_cast<unsigned char>(wire_[i]) == TELNET_IAC) break;
    }
    wire_.erase(0, i);
  }

  void On(const telnet_event_t& event) {
    switch (event.type) {
      case TELNET_EV_DATA: TakeData(std::string_view(event.data.buffer, event.data.size)); break;
      case TELNET_EV_WILL:
        if (event.neg.telopt == TELNET_TELOPT_BINARY) binary_in_ = true;
        break;
      case TELNET_EV_WONT:
        if (event.neg.telopt == TELNET_TELOPT_BINARY) binary_in_ = false;
        break;
      case TELNET_EV_SEND: dropped_ = !Queue(std::string_view(event.data.buffer, event.data.size)) || dropped_; break;
      case TELNET_EV_DO:
        if (event.neg.telopt == kNaws) naws_ = true, SendSize();
        if (event.neg.telopt == TELNET_TELOPT_BINARY) binary_out_ = true;
        break;
      case TELNET_EV_DONT:
        if (event.neg.telopt == kNaws) naws_ = false;
        if (event.neg.telopt == TELNET_TELOPT_BINARY) binary_out_ = false;
        break;
      case TELNET_EV_TTYPE:
        // ANSI first, then this terminal's own name, repeated at the end
        // of the list as the option's rules ask.
        if (event.ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(telnet_, ttypes_++ == 0 ? "ANSI" : "RIPVIEW");
        break;
      case TELNET_EV_ERROR: failure_ = std::string("telnet: ") + event.error.msg; break;
      default: break;
    }
  }

  // The board's bytes; until it sends in BINARY, its CR NUL is a CR alone.
  void TakeData(std::string_view bytes) {
    for (char c : bytes) {
      if (!(c == '\0' && after_cr_ && !binary_in_)) data_ += c;
      after_cr_ = c == '\r';
    }
  }

  void SendSize() {
    const char size[4] = {static_cast<char>(columns_ >> 8), static_cast<char>(columns_ & 0xFF),
                          static_cast<char>(rows_ >> 8), static_cast<char>(rows_ & 0xFF)};
    telnet_begin_sb(telnet_, kNaws);
    telnet_send(telnet_, size, sizeof size);
    telnet_finish_sb(telnet_);
  }

  telnet_t* telnet_ = nullptr;
  int columns_, rows_;
  std::string wire_;  // read from the wire, not yet through telnet
  std::string data_;  // the board's own bytes, not yet read
  std::string failure_;
  bool binary_out_ = false;
  bool binary_in_ = false;
  bool after_cr_ = false;  // the board's last byte was a CR
  bool naws_ = false;      // the board asked for the size, and is told each change
  bool dropped_ = false;
  int ttypes_ = 0;
};

}  // namespace

bool HasTelnet() { return true; }

std::unique_ptr<Connection> ConnectTelnet(const std::string& host, const std::string& port, double timeout, int columns,
                                          int rows, std::string* error) {
  std::unique_ptr<Connection> tcp = ConnectTcp(host, port, timeout, error);
  if (!tcp) return nullptr;
  return std::make_unique<Telnet>(std::move(tcp), columns, rows);
}

}  // namespace glidebar::player
