// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/term/encoder.h"

#include <chafa.h>

#include <algorithm>
#include <list>
#include <utility>

#include "player/term/images.h"
#include "player/term/sixel.h"
#include "player/text/cp437.h"

namespace glidebar::player {
namespace {

// TermDescription keeps this pointer untyped; the cast gives back the type its constructor stored.
// No reference is taken, so the result is good only while `term` lives.
ChafaTermInfo* Info(const TermDescription& term) { return static_cast<ChafaTermInfo*>(term.info()); }

// The first entry with the name wins. The character after the name must be '=', so "TERM" does not
// match "TERM_PROGRAM=x". A variable that is missing and one that is set to nothing both give "".
std::string Value(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
      return entry.substr(name.size() + 1);
  }
  return "";
}

// Canvases of one configuration but for their size, kept for the sizes
// used last: a crawl sends cells of the same size frame after frame.
class Canvases {
 public:
  // Takes over the caller's reference to `config`; the destructor gives it up.
  explicit Canvases(ChafaCanvasConfig* config) : config_(config) {}
  ~Canvases() {
    for (auto& [size, canvas] : kept_) chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config_);
  }
  // A copy would hold the same pointers and release each of them a second time.
  Canvases(const Canvases&) = delete;
  Canvases& operator=(const Canvases&) = delete;

  // The list runs from the size used last to the one unused longest. The canvas returned still
  // belongs to the list: use it before further calls of Get, which may push it out and release it.
  ChafaCanvas* Get(int w, int h) {
    const auto size = std::make_pair(w, h);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->first == size) {
        // Splicing moves the node itself, so `it` stays valid for the line after.
        kept_.splice(kept_.begin(), kept_, it);
        return it->second;
      }
    }
    // The one configuration serves every size: a canvas copies it when made, so setting a new
    // geometry here leaves the canvases already kept as they are.
    chafa_canvas_config_set_geometry(config_, w, h);
    kept_.emplace_front(size, chafa_canvas_new(config_));
    // Only a ninth entry gets here, so the one released at the back is never the one just put in
    // front.
    if (kept_.size() > kKept) {
      chafa_canvas_unref(kept_.back().second);
      kept_.pop_back();
    }
    return kept_.front().second;
  }

 private:
  static constexpr std::size_t kKept = 8;
  ChafaCanvasConfig* config_;
  std::list<std::pair<std::pair<int, int>, ChafaCanvas*>> kept_;
};

// A configuration for pictures of exact colours: no dithering and no
// preprocessing, which would change them.
ChafaCanvasConfig* NewConfig(ChafaPixelMode pixel_mode, ChafaCanvasMode canvas_mode) {
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_pixel_mode(config, pixel_mode);
  chafa_canvas_config_set_canvas_mode(config, canvas_mode);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  chafa_canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_RGB);
  return config;
}

// The first byte of cell (c0, r0) in the grid's RGB picture, 3 bytes to a pixel. With cells of 8 x
// 16 pixels, cell (3, 2) starts 32 strides down and 72 bytes in.
const std::uint8_t* CellPixels(const PixelGrid& grid, int c0, int r0) {
  const Layout& l = grid.layout();
  return grid.rgb() + static_cast<std::size_t>(r0) * l.cell_h * grid.stride() +
         static_cast<std::size_t>(c0) * l.cell_w * 3;
}

// Block symbols in colour; each cell written only when it changes.
class SymbolEncoder : public Encoder {
 public:
  // `shown_` starts as default cells, whose character 0 no matched symbol has, so each cell is
  // written the first time it is asked for.
  SymbolEncoder(const TermDescription& term, const Layout& layout)
      : info_(Info(term)),
        depth_(term.depth()),
        layout_(layout),
        canvases_(Config(term)),
        shown_(static_cast<std::size_t>(layout.cols) * layout.rows) {}

  void Encode(const PixelGrid& grid, const CellRect& cells, std::string* out) override {
    if (cells.Empty()) return;
    const int w = cells.c1 - cells.c0 + 1, h = cells.r1 - cells.r0 + 1;
    // The canvas is only as large as the cells asked for: its cell (0, 0) is cell (c0, r0) of the
    // layout, hence the offsets added below.
    ChafaCanvas* canvas = canvases_.Get(w, h);
    // The grid's stride lets chafa read a window out of the wider picture. The size here counts in
    // kSymbolCellPixels but CellPixels steps by the layout's cell size, so the two must be equal
    // in a layout for symbols.
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, CellPixels(grid, cells.c0, cells.r0), w * kSymbolCellPixels,
                                 h * kSymbolCellPixels, grid.stride());
    // Nothing is assumed of the cursor or colours left from the call before, since other output
    // may have come between. These values match no real position or colour, so the first cell
    // written sends its own.
    cursor_col_ = cursor_row_ = -1;
    fg_ = bg_ = -2;
    const std::size_t before = out->size();
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < w; ++c) {
        Cell now;
        now.ch = chafa_canvas_get_char_at(canvas, c, r);
        chafa_canvas_get_raw_colors_at(canvas, c, r, &now.fg, &now.bg);
        Normalize(&now);
        Cell& shown = shown_[static_cast<std::size_t>(cells.r0 + r) * layout_.cols + cells.c0 + c];
        if (now == shown) continue;
        shown = now;
        Write(cells.c0 + c, cells.r0 + r, now, out);
      }
    }
    // Sent only if a cell was written, so an unchanged picture adds no bytes at all.
    if (out->size() != before) *out += "\x1b[0m";
  }

  // Sends nothing, as symbols go when the screen is cleared. Default cells differ from any matched
  // one, so the next Encode writes again all it is asked for.
  void Forget(std::string*) override { std::fill(shown_.begin(), shown_.end(), Cell{}); }

 private:
  struct Cell {
    // The colours are as chafa gives them: 0xRRGGBB for direct colour, otherwise a pen number,
    // negative for none. The -2 marks a cell not yet written.
    gunichar ch = 0;
    gint fg = -2, bg = -2;
    bool operator==(const Cell&) const = default;
  };

  static ChafaCanvasMode CanvasMode(ColorDepth depth) {
    switch (depth) {
      case ColorDepth::kDirect: return CHAFA_CANVAS_MODE_TRUECOLOR;
      // This mode leaves out the first 16 of the 256 colours, which terminals let their users
      // redefine.
      case ColorDepth::k256: return CHAFA_CANVAS_MODE_INDEXED_240;
      case ColorDepth::k16: return CHAFA_CANVAS_MODE_INDEXED_16;
      case ColorDepth::k16Fg8Bg: return CHAFA_CANVAS_MODE_INDEXED_16_8;
      case ColorDepth::k8: break;
    }
    return CHAFA_CANVAS_MODE_INDEXED_8;
  }

  // The caller owns the configuration returned; here that is `canvases_`.
  static ChafaCanvasConfig* Config(const TermDescription& term) {
    ChafaSymbolMap* map = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(map, CHAFA_SYMBOL_TAG_SPACE);
    if (term.env().linux_console) {
      // The console's font has the half blocks of code page 437 only.
      for (gunichar c : {0x2580u, 0x2584u, 0x2588u, 0x258Cu, 0x2590u}) chafa_symbol_map_add_by_range(map, c, c);
    } else {
      chafa_symbol_map_add_by_range(map, 0x2580, 0x259F);
      chafa_symbol_map_remove_by_range(map, 0x2591, 0x2593);  // shades blur the picture's edges
    }
    ChafaCanvasConfig* config = NewConfig(CHAFA_PIXEL_MODE_SYMBOLS, CanvasMode(term.depth()));
    chafa_canvas_config_set_symbol_map(config, map);
    // 1.0 is the top of chafa's range: the most careful matching, at the greatest cost in time.
    chafa_canvas_config_set_work_factor(config, 1.0f);
    // The configuration holds its own copy of the map, so this reference can go.
    chafa_symbol_map_unref(map);
    return config;
  }

  // A space shows only its background, a full block only its foreground:
  // the other colour is made equal, so it neither counts as a change nor
  // needs sending.
  static void Normalize(Cell* cell) {
    // A negative colour is one chafa left unset; it takes the other's value.
    if (cell->fg < 0) cell->fg = cell->bg;
    if (cell->bg < 0) cell->bg = cell->fg;
    // A space of foreground 5 on background 1 becomes (1, 1). If the next frame gives it
    // foreground 9 on 1, that becomes (1, 1) too, and Encode skips the cell.
    if (cell->ch == ' ') cell->fg = cell->bg;
    if (cell->ch == 0x2588) cell->bg = cell->fg;
  }

  void Write(int col, int row, const Cell& cell, std::string* out) {
    // Each character moves the cursor one cell right, so a run of neighbours needs one MoveTo. A
    // skipped cell or a new row breaks the match, so nothing depends on how the terminal wraps at
    // its edge.
    if (col != cursor_col_ || row != cursor_row_) MoveTo(layout_.col0 + col, layout_.row0 + row, out);
    // A colour the symbol does not show is not sent, and `fg_` or `bg_` keeps what the terminal
    // really has for the next cell that needs it.
    const bool need_fg = cell.ch != ' ' && cell.fg != fg_;
    const bool need_bg = cell.ch != 0x2588 && cell.bg != bg_;
    if (need_fg || need_bg) Colors(need_fg ? cell.fg : -1, need_bg ? cell.bg : -1, out);
    AppendUtf8(cell.ch, *out);
    cursor_col_ = col + 1;
    cursor_row_ = row;
  }

  // Sets the foreground to `fg` and the background to `bg`, each unless
  // it is -1.
  void Colors(int fg, int bg, std::string* out) {
    // Room for one foreground and one background sequence. chafa's emit functions return the end
    // of what they wrote and add no terminating null, so the length comes from `end`.
    gchar buf[CHAFA_TERM_SEQ_LENGTH_MAX * 2 + 1];
    gchar* end = buf;
    // Direct colours are unpacked from 0xRRGGBB: 0x0055AA gives 0, 85 and 170.
    const auto r = [](int c) { return static_cast<guint8>((c >> 16) & 0xff); };
    const auto g = [](int c) { return static_cast<guint8>((c >> 8) & 0xff); };
    const auto b = [](int c) { return static_cast<guint8>(c & 0xff); };
    const auto pen = [](int c) { return static_cast<guint8>(c); };
    switch (depth_) {
      case ColorDepth::kDirect:
        if (fg >= 0) end = chafa_term_info_emit_set_color_fg_direct(info_, end, r(fg), g(fg), b(fg));
        if (bg >= 0) end = chafa_term_info_emit_set_color_bg_direct(info_, end, r(bg), g(bg), b(bg));
        break;
      case ColorDepth::k256:
        if (fg >= 0) end = chafa_term_info_emit_set_color_fg_256(info_, end, pen(fg));
        if (bg >= 0) end = chafa_term_info_emit_set_color_bg_256(info_, end, pen(bg));
        break;
      case ColorDepth::k16:
      case ColorDepth::k16Fg8Bg:
        // Both depths share these sequences; for k16Fg8Bg the canvas mode has already kept
        // backgrounds to the first 8 pens.
        if (fg >= 0) end = chafa_term_info_emit_set_color_fg_16(info_, end, pen(fg));
        if (bg >= 0) end = chafa_term_info_emit_set_color_bg_16(info_, end, pen(bg));
        break;
      case ColorDepth::k8:
        if (fg >= 0) end = chafa_term_info_emit_set_color_fg_8(info_, end, pen(fg));
        if (bg >= 0) end = chafa_term_info_emit_set_color_bg_8(info_, end, pen(bg));
        break;
    }
    out->append(buf, static_cast<std::size_t>(end - buf));
    if (fg >= 0) fg_ = fg;
    if (bg >= 0) bg_ = bg;
  }

  // Borrowed from the TermDescription, which must outlive this encoder.
  ChafaTermInfo* info_;
  ColorDepth depth_;
  Layout layout_;
  Canvases canvases_;
  // What the terminal shows, row by row over the whole layout, in normalized form.
  std::vector<Cell> shown_;
  // Where the terminal's cursor stands, counted in cells of the layout, not of the screen.
  int cursor_col_ = -1, cursor_row_ = -1;
  int fg_ = -2, bg_ = -2;
};

// Sixel images, each of the cells asked for, in whole bands of six rows.
class SixelEncoder : public Encoder {
 public:
  SixelEncoder(const Layout& layout, int registers) : layout_(layout), registers_(registers) {}

  void Encode(const PixelGrid& grid, const CellRect& cells, std::string* out) override {
    if (cells.Empty()) return;
    const int w = (cells.c1 - cells.c0 + 1) * layout_.cell_w;
    // Rounded up to whole bands: two rows of 16 pixels make 32, sent as 36. Up to five pixel rows
    // below the cells are read as well, so the grid's pixels must reach that far even under its
    // last row.
    const int h = ((cells.r1 - cells.r0 + 1) * layout_.cell_h + 5) / 6 * 6;
    MoveTo(layout_.col0 + cells.c0, layout_.row0 + cells.r0, out);
    EncodeSixel(CellPixels(grid, cells.c0, cells.r0), w, h, grid.stride(), out, registers_);
  }
  // No record is kept of what was sent: each Encode sends all the cells it is asked for.
  void Forget(std::string*) override {}

 private:
  Layout layout_;
  int registers_;
};

// Kitty and iTerm2 images, each of the cells asked for, placed at their
// top-left cell.
class ImageEncoder : public Encoder {
 public:
  ImageEncoder(TermProtocol protocol, const Layout& layout) : protocol_(protocol), layout_(layout) {}

  void Encode(const PixelGrid& grid, const CellRect& asked, std::string* out) override {
    if (asked.Empty()) return;
    // Past so many kitty images the whole picture goes as one, which
    // covers and so deletes all the others.
    const CellRect cells = live_.size() >= kMostImages ? grid.All() : asked;
    const int cols = cells.c1 - cells.c0 + 1, rows = cells.r1 - cells.r0 + 1;
    const std::uint8_t* pixels = CellPixels(grid, cells.c0, cells.r0);
    MoveTo(layout_.col0 + cells.c0, layout_.row0 + cells.r0, out);
    if (protocol_ == TermProtocol::kKitty) {
      // Each image gets a new id, even after Forget: sending an id again would replace the image
      // that has it. Ids start at 1 because kitty takes 0 as no id.
      const unsigned id = next_id_++;
      EncodeKitty(pixels, cols * layout_.cell_w, rows * layout_.cell_h, grid.stride(), cols, rows, id, out);
      // The deletions follow the new image, so what it covers stays on screen until its
      // replacement is there.
      Covered(id, cells, out);
    } else {
      EncodeIterm(pixels, cols * layout_.cell_w, rows * layout_.cell_h, grid.stride(), cols, rows, out);
    }
  }

  void Forget(std::string* out) override {
    // The capital A deletes all images shown and frees their data; q=2 keeps the terminal from
    // answering, as its answers would arrive as input.
    if (protocol_ == TermProtocol::kKitty) *out += "\x1b_Ga=d,d=A,q=2\x1b\\";
    live_.clear();
  }

 private:
  // `live_` never grows past this: with 64 images held, the next is the whole picture, and Covered
  // leaves that one alone. For iTerm2 the list stays empty, so the limit never applies.
  static constexpr std::size_t kMostImages = 64;

  // The kitty images that the one just placed covers whole are deleted,
  // with their data.
  void Covered(unsigned id, const CellRect& cells, std::string* out) {
    // The test also writes the command that deletes the image; erase_if calls it exactly once for
    // each entry.
    std::erase_if(live_, [&](const std::pair<unsigned, CellRect>& image) {
      const CellRect& r = image.second;
      // An image covered only in part stays, since the rest of it is still seen: one on columns 0
      // to 9 survives a new one on 5 to 14.
      if (r.c0 < cells.c0 || r.c1 > cells.c1 || r.r0 < cells.r0 || r.r1 > cells.r1) return false;
      *out += "\x1b_Ga=d,d=I,i=" + std::to_string(image.first) + ",q=2\x1b\\";
      return true;
    });
    // Added only after the erasing, or the new image would count as covered by itself and be
    // deleted.
    live_.emplace_back(id, cells);
  }

  TermProtocol protocol_;
  Layout layout_;
  unsigned next_id_ = 1;
  std::vector<std::pair<unsigned, CellRect>> live_;  // kitty's images shown, by id
};

}  // namespace

TermDescription::TermDescription(const std::vector<std::string>& environment) {
  std::vector<gchar*> envp;
  // The pointers borrow the strings of `environment`, which is enough as they are used only for
  // the detection below.
  for (const std::string& entry : environment) envp.push_back(const_cast<gchar*>(entry.c_str()));
  envp.push_back(nullptr);
  ChafaTermDb* db = chafa_term_db_get_default();
  // The reference returned is this object's own, released in the destructor; the default database
  // is shared and is not released.
  ChafaTermInfo* info = chafa_term_db_detect(db, envp.data());
  const std::string term = Value(environment, "TERM");
  // TERM is looked at too because the variables can be lost on the way: a login over ssh from
  // inside tmux passes TERM on but normally not TMUX.
  env_.multiplexer = !Value(environment, "TMUX").empty() || !Value(environment, "STY").empty() ||
                     term.starts_with("screen") || term.starts_with("tmux");
  env_.linux_console = term == "linux";
  // Images do not pass through a multiplexer, whatever the terminal
  // outside it is.
  env_.kitty = !env_.multiplexer && chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
  env_.iterm = !env_.multiplexer && chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE);
  // Sixel rests on the database's answer alone; a multiplexer does not rule it out here.
  env_.sixel = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS);
  // From the most colours to the fewest, the first that fits being taken. The Linux console comes
  // before the test for 16, which would otherwise allow it bright backgrounds.
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
    depth_ = ColorDepth::kDirect;
  } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) {
    depth_ = ColorDepth::k256;
  } else if (env_.linux_console) {
    depth_ = ColorDepth::k16Fg8Bg;  // its bright backgrounds blink instead
  } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16)) {
    depth_ = ColorDepth::k16;
  } else {
    depth_ = ColorDepth::k8;
  }
  info_ = info;
}

TermDescription::~TermDescription() { chafa_term_info_unref(static_cast<ChafaTermInfo*>(info_)); }

// Only the symbol encoder uses `term`, and it keeps a pointer from it, so `term` must live as
// long. kAuto, if it is passed, gives symbols.
std::unique_ptr<Encoder> Encoder::Make(TermProtocol protocol, const TermDescription& term, const Layout& layout,
                                       int sixel_registers) {
  switch (protocol) {
    case TermProtocol::kSixel: return std::make_unique<SixelEncoder>(layout, sixel_registers);
    case TermProtocol::kKitty:
    case TermProtocol::kIterm: return std::make_unique<ImageEncoder>(protocol, layout);
    case TermProtocol::kSymbols:
    case TermProtocol::kAuto: break;
  }
  return std::make_unique<SymbolEncoder>(term, layout);
}

int RowsBelowCells(TermProtocol protocol) {
  // Sixel bands reach below the cells; iTerm2 puts the cursor on the line
  // under an image, which must not be the screen's last.
  return protocol == TermProtocol::kSixel || protocol == TermProtocol::kIterm ? 1 : 0;
}

// The terminal counts from 1 and takes the row first: column 4, row 2 is sent as 3;5.
void MoveTo(int col, int row, std::string* out) {
  *out += "\x1b[";
  *out += std::to_string(row + 1);
  *out += ';';
  *out += std::to_string(col + 1);
  *out += 'H';
}

}  // namespace glidebar::player
