// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ripview/options.h"

#include <optional>

#include "player/line/address.h"

namespace glidebar::player {
namespace {

// Turns the words of the command line into a ViewOptions in two passes. ReadCommandLine hands each
// option to Apply, which stores its value or returns the text of an error; Settle then checks what
// depends on several options together and derives `call` and `place`. An empty string means
// success in both. Requests for the window and the terminal meet in a State that lives for one
// parse. Settle has to come last, since it needs the full list of scripts. The usage text repeats
// option names, ranges and defaults that the code sets separately, so a change to one must be made
// in both.
constexpr char kUsage[] =
    "Usage: ripview [OPTION]... SCRIPT...\n"
    "  or:  ripview [OPTION]... raw://HOST:PORT | telnet://HOST[:PORT]\n"
    "  or:  ripview [OPTION]... ssh://[USER@]HOST[:PORT]\n"
    "  or:  ripview [OPTION]... --exec COMMAND\n"
    "Play RIPscrip scripts on screen as they arrive over the line: in a window\n"
    "when there is a graphical display, else inside the terminal. A SCRIPT of -\n"
    "is read from standard input. Each host command a button or mouse field\n"
    "sends is written as a line on standard output.\n"
    "Or call a board as a RIP terminal: over telnet, SSH or plain TCP (raw://),\n"
    "or a local program on a terminal of its own (--exec); keys and host\n"
    "commands go to the board; Ctrl-] opens the terminal's menu (hang up,\n"
    "capture, line speed, quit), where Enter at once hangs up.\n"
    "\n"
    "  -s, --scale N        make each pixel N times larger in the window (1 to 8;\n"
    "                       default the largest that fits the display)\n"
    "      --aspect         show the screen as a 4:3 monitor did: 640x480 at scale 1\n"
    "      --baud N         play at N baud, 10 bits a byte (default 9600); 0 shows\n"
    "                       the end at once; in a call, show the board's bytes\n"
    "                       as a modem of N baud passes them (default 0: as\n"
    "                       they arrive)\n"
    "      --speed X        start X times faster (default 1)\n"
    "      --fps N          show at most N pictures a second (1 to 100, default 60\n"
    "                       in the window, 25 in the terminal)\n"
    "      --fonts DIR      find the stroked fonts (.CHR files) in DIR\n"
    "      --icons DIR      find the icon files (.ICN) in DIR\n"
    "      --window         show the play in a window\n"
    "      --terminal       show the play inside the terminal\n"
    "      --protocol NAME  the terminal's graphics: kitty, iterm, sixel, symbols\n"
    "                       (Unicode blocks) or auto (the default: ask the\n"
    "                       terminal); implies --terminal\n"
    "      --once           end when the last script has been played and shown,\n"
    "                       or when the call ends\n"
    "      --exec COMMAND   call COMMAND, run by /bin/sh on a terminal of 80x43\n"
    "                       with TERM=ansi, as a board runs a door\n"
    "      --capture FILE   write every byte the board sends to FILE\n"
    "      --known-hosts FILE  check an SSH board's host key against FILE\n"
    "                       (default ~/.ssh/known_hosts); keys accepted are added\n"
    "      --host-key-check WHEN  an SSH board's key not in the known_hosts file:\n"
    "                       ask (the default: its fingerprint shown, taken only\n"
    "                       on yes), accept-new (taken without asking) or yes\n"
    "                       (refused); a changed key is always refused\n"
    "  -i, --identity KEY   log in to an SSH board with the private key KEY,\n"
    "                       after the agent's keys and before ~/.ssh's own\n"
    "      --downloads DIR  put the files the board sends in DIR (default the\n"
    "                       current folder; its icons and scenes go to --icons)\n"
    "      --uploads WHEN   send a file of DIR the board asks for: ask (the\n"
    "                       default), yes or no\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "\n"
    "Keys: space pauses and resumes, + and - double and halve the speed, Home\n"
    "plays from the start, End jumps to the end, s saves what is shown as a PNG\n"
    "beside the script, f turns full screen on and off, left and right (or Page\n"
    "Up and Page Down) go to the previous and the next script, q or Esc quits.\n"
    "Other keys are the buttons' hot keys. In a call every key goes to the\n"
    "board but Ctrl-], which opens the menu (or cancels a file transfer): h\n"
    "hangs up, c turns the capture on and off (asking a file name when\n"
    "--capture gave none), s steps the line speed, q quits, Esc goes back to\n"
    "the call; once the call has ended, q quits. Questions before an SSH call\n"
    "(an unknown host key, a password) are asked in the status line and\n"
    "answered with Enter; Esc declines.\n"
    "Exit status: 0 if every script was played or the call ended, 1 if one\n"
    "could not be read, the call could not be made or failed, or there was\n"
    "nowhere to show it, 2 if the command line was wrong; ended by a signal,\n"
    "128 and its number (130 for Ctrl-C, 143 for SIGTERM).\n";

// Ids for the options that are ripview's own; the entries shared with ripplay bring theirs, and
// Apply sorts those out before its switch reads these.
enum Id : int {
  kWindow,
  kTerminal,
  kProtocol,
  kOnce,
  kExec,
  kCapture,
  kDownloads,
  kUploads,
  kKnownHosts,
  kHostKeyCheck,
  kIdentity,
  kHelp,
  kVersion
};

// Each row gives the long name, the short letter (0 for none), whether a value is required, and
// the id. A unique beginning of a long name is enough: --he is --help, while --s fits both --scale
// and --speed and is refused. A new row can therefore make a shortened name ambiguous that worked
// before.
constexpr OptionEntry kOptionTable[] = {
    kScaleEntry,
    kAspectEntry,
    kBaudEntry,
    kSpeedEntry,
    kFpsEntry,
    kFontsEntry,
    kIconsEntry,
    {"window", 0, false, kWindow},
    {"terminal", 0, false, kTerminal},
    {"protocol", 0, true, kProtocol},
    {"once", 0, false, kOnce},
    {"exec", 0, true, kExec},
    {"capture", 0, true, kCapture},
    {"known-hosts", 0, true, kKnownHosts},
    {"host-key-check", 0, true, kHostKeyCheck},
    {"identity", 'i', true, kIdentity},
    {"downloads", 0, true, kDownloads},
    {"uploads", 0, true, kUploads},
    {"help", 'h', false, kHelp},
    {"version", 'V', false, kVersion},
};

// Keeps --window and --terminal as two separate wishes, because `place` can hold just one: writing
// it directly would let the later option win and hide the conflict that Settle reports.
struct State {
  ViewOptions* options;
  bool window = false, terminal = false;
};

// Stores one option and returns "" or the error, without the "ripview: " prefix. Options that
// simply store their value keep the last one given: --exec a --exec b leaves b. Help and version
// have no case, as their ids are handed to ReadCommandLine.
std::string Apply(const OptionEntry& entry, const std::string& value, State& st) {
  ViewOptions& o = *st.options;
  if (IsPlayOption(entry)) {
    // Or-ed with the old value because this runs for each play option: with -s2 --fps 5, the
    // second pass must not clear the scale_given set by the first.
    o.scale_given = o.scale_given || entry.id == kScaleOption;
    o.fps_given = o.fps_given || entry.id == kFpsOption;
    o.baud_given = o.baud_given || entry.id == kBaudOption;
    return ApplyPlayOption(entry, value, &o);
  }
  switch (entry.id) {
    case kWindow: st.window = true; break;
    case kTerminal: st.terminal = true; break;
    case kOnce: o.once = true; break;
    case kExec: o.exec = value; break;
    case kCapture: o.capture = value; break;
    case kKnownHosts: o.known_hosts = value, o.ssh_options_given = true; break;
    case kIdentity: o.identity = value, o.ssh_options_given = true; break;
    case kHostKeyCheck:
      o.ssh_options_given = true;
      if (value == "ask") return o.host_key_check = HostKeyCheck::kAsk, "";
      if (value == "accept-new") return o.host_key_check = HostKeyCheck::kAcceptNew, "";
      if (value == "yes") return o.host_key_check = HostKeyCheck::kYes, "";
      return "--host-key-check takes ask, accept-new or yes, not '" + value + "'";
    case kDownloads: o.downloads = value; break;
    case kUploads:
      if (value == "ask" || value == "yes" || value == "no") {
        o.uploads = value == "ask"   ? ViewOptions::Uploads::kAsk
                    : value == "yes" ? ViewOptions::Uploads::kYes
                                     : ViewOptions::Uploads::kNo;
        return "";
      }
      return "--uploads takes ask, yes or no, not '" + value + "'";
    case kProtocol: {
      struct Name {
        const char* name;
        ViewProtocol protocol;
      };
      for (const Name& n :
           {Name{"auto", ViewProtocol::kAuto}, Name{"kitty", ViewProtocol::kKitty}, Name{"iterm", ViewProtocol::kIterm},
            Name{"sixel", ViewProtocol::kSixel}, Name{"symbols", ViewProtocol::kSymbols}}) {
        if (value == n.name) {
          o.protocol = n.protocol;
          // Naming a protocol, auto included, asks for the terminal, which is how --window
          // --protocol=sixel comes to be refused in Settle.
          st.terminal = true;
          return "";
        }
      }
      return "--protocol takes auto, kitty, iterm, sixel or symbols, not '" + value + "'";
    }
  }
  return "";
}

// A board or a program is called alone; --capture, --downloads and
// --uploads are for calls.
std::string SettleCall(ViewOptions& o) {
  int urls = 0;
  // Counts the URLs among the operands, each true result adding 1.
  for (const std::string& script : o.scripts) urls += IsUrl(script);
  // This also covers --exec together with a URL, since a URL is an operand held in `scripts`.
  if (!o.exec.empty() && !o.scripts.empty()) return "--exec is called alone: give no SCRIPT with it";
  if (urls > 0 && o.scripts.size() > 1) return "a board is called alone: give one URL and no SCRIPT";
  // Has to be set before the checks that follow, and before Settle asks whether a missing SCRIPT
  // matters.
  o.call = urls > 0 || !o.exec.empty();
  if (!o.capture.empty() && !o.call) return "--capture is for a call: give a URL or --exec";
  if (!o.downloads.empty() && !o.call) return "--downloads is for a call: give a URL or --exec";
  // A URL out of shape is said when the call is made; here it is no ssh://.
  std::string error;
  // Parsed only to learn the kind of board; the address itself is dropped. With --exec or plain
  // scripts `board` stays empty, so the SSH options are refused there too.
  const std::optional<BoardAddress> board =
      urls == 1 ? ParseBoardUrl(o.scripts.front(), &error) : std::optional<BoardAddress>();
  if (o.ssh_options_given && !(board && board->kind == BoardAddress::Kind::kSsh))
    return "--known-hosts, --host-key-check and -i are for an ssh:// board";
  return "";
}

// Returns the first conflict found, so the order of the checks decides which message the user sees
// when several apply.
std::string Settle(State& st) {
  ViewOptions& o = *st.options;
  // Comes first because it sets o.call, which the next check reads: a call by --exec has no
  // scripts and is still valid.
  if (std::string error = SettleCall(o); !error.empty()) return error;
  if (o.scripts.empty() && !o.call) return "no SCRIPT given";
  if (st.window && st.terminal) return "--window cannot be used with --terminal or --protocol";
  // Window and terminal cannot both be set here, so the order of the two tests does not matter;
  // with neither, the choice is left to kAuto.
  o.place = st.window ? ViewPlace::kWindow : st.terminal ? ViewPlace::kTerminal : ViewPlace::kAuto;
  int from_stdin = 0;
  // Adds the result of the comparison: "- a.rip -" gives 2 and is refused, as the first read would
  // use up the input and leave nothing for the second.
  for (const std::string& script : o.scripts) from_stdin += script == "-";
  if (from_stdin > 1) return "standard input can be read once: give - once";
  return "";
}

}  // namespace

// Both callbacks share the one State by reference, so what Apply notes for each option is there
// when Settle runs. Operands go straight into options->scripts.
Parsed ParseViewCommandLine(const std::vector<std::string>& words, ViewOptions* options) {
  State st{options};
  const CommandLine line{"ripview", kOptionTable, kHelp, kVersion, kUsage, "ripview (glidebar) " RIPVIEW_VERSION "\n"};
  return ReadCommandLine(
      line, words, &options->scripts,
      [&st](const OptionEntry& entry, const std::string& value) { return Apply(entry, value, st); },
      [&st] { return Settle(st); });
}

}  // namespace glidebar::player
