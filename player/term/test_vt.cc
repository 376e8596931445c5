// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/term/test_vt.h"

#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/tool_runner.h"

namespace glidebar::player::testing {
namespace {

// Models a terminal closely enough to check what was drawn on it, and turns block symbols and
// image sequences into RGB bytes that can be compared. Feed cuts its buffered input into sequences
// and characters; Csi, Sgr and Put act on these through the shared cursor, current colours and
// cell grid. Images are stored undecoded with the cursor cell, and DecodeSixel, DecodeIterm and
// DecodeKitty work later on that stored data. SymbolPicture goes the other way, painting pixels
// from the cells, and CellMeans and MeanDifference measure how far two pictures are apart.
std::vector<int> Numbers(std::string_view body) {
  // Starting with one zero lets callers read n[0] unchecked: "" gives {0} and "5;;7" gives {5, 0,
  // 7}. A missing number and a written 0 therefore look the same.
  std::vector<int> n(1, 0);
  for (char c : body) {
    if (c == ';') {
      n.push_back(0);
    } else if (c >= '0' && c <= '9') {
      n.back() = n.back() * 10 + (c - '0');
    }
  }
  return n;
}

// The colours of xterm's 256-colour palette.
std::uint32_t Palette256(int n) {
  static constexpr std::array<std::uint32_t, 16> kAnsi = {0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd,
                                                          0x00cdcd, 0xe5e5e5, 0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00,
                                                          0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff};
  if (n < 16) return kAnsi[static_cast<std::size_t>(n)];
  if (n < 232) {
    static constexpr int kLevel[] = {0, 95, 135, 175, 215, 255};
    // A 6 × 6 × 6 cube with red as the slowest index: 110 gives i = 94, levels 2, 3 and 4, so 135,
    // 175, 215, which is 0x87afd7.
    const int i = n - 16;
    return static_cast<std::uint32_t>(kLevel[i / 36] << 16 | kLevel[i / 6 % 6] << 8 | kLevel[i % 6]);
  }
  // The grey ramp runs from 8 at 232 to 238 at 255, so it holds neither pure black nor pure white.
  const int g = 8 + 10 * (n - 232);
  return static_cast<std::uint32_t>(g << 16 | g << 8 | g);
}

std::string Base64Decode(std::string_view in) {
  std::string out;
  // `bits` counts the low bits of `value` not yet written out. Padding and line breaks are
  // skipped, and fewer than 8 bits left at the end are dropped: "TWE=" gives "Ma" with two bits
  // over.
  int bits = 0, value = 0;
  for (char c : in) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    value = value << 6 | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xff);
    }
  }
  return out;
}

}  // namespace

Vt::Vt(int cols, int rows, bool vga)
    : cols_(cols), rows_(rows), vga_(vga), cells_(static_cast<std::size_t>(cols * rows)) {}

std::uint32_t Vt::Color(int n) const {
  static constexpr std::array<std::uint32_t, 16> kVga = {0x000000, 0xaa0000, 0x00aa00, 0xaa5500, 0x0000aa, 0xaa00aa,
                                                         0x00aaaa, 0xaaaaaa, 0x555555, 0xff5555, 0x55ff55, 0xffff55,
                                                         0x5555ff, 0xff55ff, 0x55ffff, 0xffffff};
  // The two palettes differ in the first 16 colours; from 16 on both use the same cube and greys.
  return vga_ && n < 16 ? kVga[static_cast<std::size_t>(n)] : Palette256(n);
}

void Vt::Feed(std::string_view bytes, bool lines) {
  // What the last call left unfinished stands at the front, so input may be split at any byte,
  // even inside a sequence or a UTF-8 character.
  pending_.append(bytes);
  std::size_t i = 0;
  const std::string& s = pending_;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == 0x1b) {
      // Leaving the loop keeps i on the escape byte, so the erase at the end spares it and the
      // next call starts the sequence again. The other breaks below work the same way.
      if (i + 1 >= s.size()) break;
      const char kind = s[i + 1];
      if (kind == '[') {
        std::size_t j = i + 2;
        while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7e)) ++j;
        if (j >= s.size()) break;
        // The view points into pending_, which must not change until the handler returns; that is
        // why the erase waits until after the loop.
        Csi(std::string_view(s).substr(i + 2, j - i - 2), s[j]);
        i = j + 1;
      } else if (kind == 'P' || kind == '_' || kind == ']') {
        std::size_t end = s.find("\x1b\\", i + 2);
        // With no terminator found this sum wraps around, but it is not used: either a BEL
        // replaces both values or the npos check below leaves the loop.
        std::size_t after = end + 2;
        if (kind == ']') {
          // A BEL can end this kind of string too, and whichever terminator comes first wins;
          // otherwise the search could run on into a later sequence.
          const std::size_t bel = s.find('\x07', i + 2);
          if (bel != std::string::npos && (end == std::string::npos || bel < end)) {
            end = bel;
            after = bel + 1;
          }
        }
        if (end == std::string::npos) break;
        // Introducer and terminator are kept, since the decoders look for them again.
        const std::string whole = s.substr(i, after - i);
        const std::string_view body = std::string_view(s).substr(i + 2, end - i - 2);
        if (kind == 'P' && body.find('q') != std::string_view::npos) {
          images.push_back({VtImage::Kind::kSixel, col_, row_, whole});
        } else if (kind == ']' && body.substr(0, 10) == "1337;File=") {
          images.push_back({VtImage::Kind::kIterm, col_, row_, whole});
        } else if (kind == '_' && !body.empty() && body[0] == 'G') {
          const bool starts = body.find("a=T") != std::string_view::npos;
          const bool deletes = body.find("a=d") != std::string_view::npos;
          // A chunk with neither a=T nor a=d continues the image before it, provided that one is
          // kitty too. A deletion gets an entry of its own, so the count of images includes
          // deletions.
          if (starts || deletes || images.empty() || images.back().kind != VtImage::Kind::kKitty) {
            images.push_back({VtImage::Kind::kKitty, col_, row_, whole});
          } else {
            images.back().data += whole;
          }
        }
        i = after;
      } else {
        // Any other escape is passed over as two bytes and changes nothing.
        i += 2;
      }
      continue;
    }
    if (c < 0x20) {
      if (c == '\r') col_ = 0;
      if (c == '\n') {
        // Nothing scrolls: the row may run past the bottom, and Put then drops characters until
        // the cursor is moved back.
        ++row_;
        if (lines) col_ = 0;
      }
      ++i;
      continue;
    }
    // The lead byte gives the length and its low bits start the value: E2 96 80 is three bytes
    // long and becomes 0x2580.
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (i + len > s.size()) break;
    char32_t ch = len == 1 ? c : c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < len; ++k) ch = ch << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    Put(ch);
    i += len;
  }
  pending_.erase(0, i);
}

void Vt::Put(char32_t c) {
  if (row_ < 0 || row_ >= rows_) return;
  // After a write in the last column the cursor rests at cols_, one past the row. Mode 7 counts as
  // on until it is reset; with it off, further characters overwrite the last column.
  if (col_ >= cols_) {
    if (Mode(7)) return;  // no wrapping is modelled: a wrapped row is not the display's
    col_ = cols_ - 1;
  }
  VtCell& cell = cells_[static_cast<std::size_t>(row_ * cols_ + col_)];
  cell.ch = c;
  // Reverse video is settled at the time of writing, so later colour changes leave cells already
  // drawn alone.
  cell.fg = reverse_ ? bg_ : fg_;
  cell.bg = reverse_ ? fg_ : bg_;
  ++col_;
}

void Vt::Csi(std::string_view body, char final) {
  const bool priv = !body.empty() && body[0] == '?';
  const std::vector<int> n = Numbers(priv ? body.substr(1) : body);
  if (priv && (final == 'h' || final == 'l')) {
    for (int mode : n) modes_[mode] = final == 'h';
  } else if (final == 'H' || final == 'f') {
    // Positions count from 1 and 0 or nothing means 1: "5;10" gives row_ 4 and col_ 9, an empty
    // body the top left. The result is not clamped to the screen.
    row_ = (n[0] > 0 ? n[0] : 1) - 1;
    col_ = (n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1;
  } else if (final == 'J' && n[0] == 2) {
    // Cleared cells take the current background rather than black, so the colour set before a
    // clear matters. The cursor stays where it is.
    for (VtCell& cell : cells_) cell = VtCell{' ', fg_, bg_};
    ++clears;
  } else if (final == 'm' && !priv) {
    Sgr(body);
  }
}

void Vt::Sgr(std::string_view body) {
  const std::vector<int> n = Numbers(body);
  for (std::size_t i = 0; i < n.size(); ++i) {
    const int p = n[i];
    // An empty body arrives here as a single 0, so "CSI m" resets as well.
    if (p == 0) {
      fg_ = 0xFFFFFF, bg_ = 0, reverse_ = false;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p == 27) {
      reverse_ = false;
    } else if (p == 39) {
      fg_ = 0xFFFFFF;
    } else if (p == 49) {
      bg_ = 0;
    } else if ((p == 38 || p == 48) && i + 2 < n.size() && n[i + 1] == 5) {
      (p == 38 ? fg_ : bg_) = Color(n[i + 2]);
      // Steps over the operands so they are not read as codes: in "38;5;7" the 7 would otherwise
      // switch on reverse video.
      i += 2;
    } else if ((p == 38 || p == 48) && i + 4 < n.size() && n[i + 1] == 2) {
      (p == 38 ? fg_ : bg_) = static_cast<std::uint32_t>(n[i + 2] << 16 | n[i + 3] << 8 | n[i + 4]);
      i += 4;
    } else if (p >= 30 && p <= 37) {
      fg_ = Color(p - 30);
    } else if (p >= 90 && p <= 97) {
      fg_ = Color(p - 90 + 8);
    } else if (p >= 40 && p <= 47) {
      bg_ = Color(p - 40);
    } else if (p >= 100 && p <= 107) {
      bg_ = Color(p - 100 + 8);
    }
  }
}

std::string Vt::Text(int row) const {
  std::string out;
  for (int c = 0; c < cols_; ++c) {
    const char32_t ch = At(c, row).ch;
    if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else if (ch < 0x800) {
      out += static_cast<char>(0xC0 | (ch >> 6));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (ch >> 12));
      out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return out;
}

bool BlockCovers(char32_t ch, int x, int y) {
  const bool ul = x < 4 && y < 4, ur = x >= 4 && y < 4, ll = x < 4 && y >= 4, lr = x >= 4 && y >= 4;
  if (ch == 0x2580) return y < 4;
  // Lower blocks grow by one pixel row per code: 0x2583 covers y >= 5, three rows, and 0x2588 the
  // whole cell.
  if (ch >= 0x2581 && ch <= 0x2588) return y >= 8 - static_cast<int>(ch - 0x2580);
  // Left blocks shrink as the code rises: 0x2589 covers seven columns, 0x258F one.
  if (ch >= 0x2589 && ch <= 0x258F) return x < 8 - static_cast<int>(ch - 0x2588);
  switch (ch) {
    case 0x2590: return x >= 4;
    case 0x2594: return y < 1;
    case 0x2595: return x >= 7;
    case 0x2596: return ll;
    case 0x2597: return lr;
    case 0x2598: return ul;
    case 0x2599: return ul || ll || lr;
    case 0x259A: return ul || lr;
    case 0x259B: return ul || ur || ll;
    case 0x259C: return ul || ur || lr;
    case 0x259D: return ur;
    case 0x259E: return ur || ll;
    case 0x259F: return ur || ll || lr;
    // A space or any other character shows as plain background in SymbolPicture.
    default: return false;
  }
}

std::vector<std::uint8_t> SymbolPicture(const Vt& vt, int col0, int row0, int cols, int rows) {
  const int w = cols * 8;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * rows * 8 * 3);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // At does not check its arguments, so the whole region asked for must lie on the screen.
      const VtCell& cell = vt.At(col0 + c, row0 + r);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const std::uint32_t color = BlockCovers(cell.ch, x, y) ? cell.fg : cell.bg;
          // Rows of pixels run across all the cells: with 10 columns, w is 80, and r = 1, c = 2, y
          // = 3, x = 4 gives (11 * 80 + 20) * 3 = 2700.
          std::uint8_t* p = &rgb[(static_cast<std::size_t>(r * 8 + y) * w + c * 8 + x) * 3];
          p[0] = static_cast<std::uint8_t>(color >> 16);
          p[1] = static_cast<std::uint8_t>(color >> 8);
          p[2] = static_cast<std::uint8_t>(color);
        }
      }
    }
  }
  return rgb;
}

double MeanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // A size mismatch or an empty picture counts as hugely different, so it cannot pass for a close
  // match, and the division below never sees zero.
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
  return sum / static_cast<double>(a.size());
}

std::vector<int> CellMeans(const std::vector<std::uint8_t>& rgb, int cols, int rows) {
  std::vector<int> means;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      for (int k = 0; k < 3; ++k) {
        int sum = 0;
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) sum += rgb[(static_cast<std::size_t>(r * 8 + y) * cols * 8 + c * 8 + x) * 3 + k];
        // Three values are added per cell, cells in row order; the division by the cell's 64
        // pixels rounds down.
        means.push_back(sum / 64);
      }
  return means;
}

double MeanDifference(const std::vector<int>& a, const std::vector<int>& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return sum / static_cast<double>(a.size());
}

bool ReadPngRgb(const std::string& path, int* width, int* height, std::vector<std::uint8_t>* rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format has to be set between the two libpng calls: the first fills in the file's own
  // format, and the buffer size below is worked out from this one.
  image.format = PNG_FORMAT_RGB;
  // With no background colour given, libpng blends transparent pixels onto what the buffer holds,
  // so the zeros make them black.
  rgb->assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) return false;
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

bool DecodeSixel(const std::string& sixel, int* width, int* height, std::vector<std::uint8_t>* rgb) {
  glidebar::testing::TempDir dir;
  glidebar::testing::WriteFile(dir / "in.six", sixel);
  const std::string cmd = "sixel2png -i '" + (dir / "in.six") + "' -o '" + (dir / "out.png") + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return false;
  return ReadPngRgb(dir / "out.png", width, height, rgb);
}

bool DecodeIterm(const std::string& data, int* width, int* height, std::vector<std::uint8_t>* rgb) {
  const std::size_t colon = data.find(':'), end = data.find('\x07');
  if (colon == std::string::npos || end == std::string::npos) return false;
  glidebar::testing::TempDir dir;
  glidebar::testing::WriteFile(dir / "image.png",
                               Base64Decode(std::string_view(data).substr(colon + 1, end - colon - 1)));
  return ReadPngRgb(dir / "image.png", width, height, rgb);
}

bool DecodeKitty(const std::string& data, int* width, int* height, std::vector<std::uint8_t>* rgb,
                 std::map<std::string, std::string>* keys) {
  std::string pixels;  // each chunk is base64 of its own
  bool first = true;
  for (std::size_t at = 0; (at = data.find("\x1b_G", at)) != std::string::npos;) {
    const std::size_t end = data.find("\x1b\\", at);
    if (end == std::string::npos) return false;
    const std::string_view body = std::string_view(data).substr(at + 3, end - at - 3);
    const std::size_t semi = body.find(';');
    const std::string_view control = body.substr(0, semi);
    // Size, format and compression are taken from the first chunk; later chunks add pixel data
    // alone.
    if (first) {
      for (std::size_t k = 0; k < control.size();) {
        std::size_t comma = control.find(',', k);
        if (comma == std::string_view::npos) comma = control.size();
        const std::string_view pair = control.substr(k, comma - k);
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos) (*keys)[std::string(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
        // After the last pair k becomes size + 1, which ends the loop.
        k = comma + 1;
      }
      first = false;
    }
    if (semi != std::string_view::npos) pixels += Base64Decode(body.substr(semi + 1));
    at = end + 2;
  }
  *width = std::atoi((*keys)["s"].c_str());
  *height = std::atoi((*keys)["v"].c_str());
  // Anything but f=24 is read as four bytes a pixel. These lookups also insert s, v, f and o into
  // the map as empty strings if they were not sent.
  const int bytes = (*keys)["f"] == "24" ? 3 : 4;
  if ((*keys)["o"] == "z") {
    // uncompress needs room for the full result beforehand: 10 × 5 pixels at f=24 make 150 bytes.
    // Data that inflates to more fails there; less is caught by the size check below.
    std::string inflated(static_cast<std::size_t>(*width) * *height * bytes, '\0');
    uLongf size = static_cast<uLongf>(inflated.size());
    if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size, reinterpret_cast<const Bytef*>(pixels.data()),
                   static_cast<uLong>(pixels.size())) != Z_OK)
      return false;
    inflated.resize(size);
    pixels = std::move(inflated);
  }
  // This equality also guards the copy below, which takes three bytes from each pixel and leaves
  // out the fourth, alpha, if there is one.
  if (static_cast<std::size_t>(*width) * *height * bytes != pixels.size()) return false;
  rgb->clear();
  for (std::size_t i = 0; i < pixels.size(); i += static_cast<std::size_t>(bytes))
    rgb->insert(rgb->end(), pixels.begin() + static_cast<long>(i), pixels.begin() + static_cast<long>(i) + 3);
  return true;
}

}  // namespace glidebar::player::testing
