// SPDX-License-Identifier: GPL-3.0-or-later
// The crawl script: the lines that make text crawl right to left through a
// white band, and the line loop that turns a text file into them.
//
// Each character becomes one group of lines: a text line that draws it at
// x 620, SPEED grab lines that copy the band from its left edge to x 640,
// and a paste line that puts the copy back 10 pixels to the left and paints
// the band's right end white again.
//
// glidebar keeps the program's historical names, in capitals (OPENCHANNEL,
// DISPLAYROW ...), and rounds its arithmetic through float on purpose: each
// value is held in single precision, as the program has always held it,
// and that rounding is what makes the script byte-exact: the same sums in
// double or int change the output.
#ifndef GLIDEBAR_SCRIPT_CRAWL_H_
#define GLIDEBAR_SCRIPT_CRAWL_H_

#include <string>
#include <string_view>

#include "glidebar/runtime/call_site.h"
#include "glidebar/runtime/run.h"

namespace glidebar::script {

// The built-in line that crawls through first: 54 characters, a title and a
// notice each followed by dots, ending in one blank.
inline constexpr std::string_view BANNER = "GLIDEBAR TEXT MARQUEE...A CRAWL FOR YOUR OWN BOARD... ";
static_assert(BANNER.size() == 54 && BANNER.back() == ' ');

inline constexpr std::string_view kFormFeedLine = "\f";
inline constexpr std::string_view kClosingLine = "!|#|#|#";
// Characters shown before the band reaches its full width.
inline constexpr float kCharCountCap = 60;

// The pairs of the band's rows, fixed for the run.
struct Band {
  std::string texty;
  std::string bandtop;
  std::string bandbottom;
};

Band MakeBand(float texty, float bandtop, float bandbottom);

std::string OpeningLine(const Band& band);
std::string TextLine(const Band& band, char c);
std::string GrabLine(const Band& band, float charcount);
std::string PasteLine(const Band& band, float charcount);

// Writes the character groups of the banner and of every line of the text
// on `text_channel` (each with one blank appended) to `script_channel`,
// testing the text for its end before every pass. An empty text gives no
// banner. Memory running out for the lines raises 14 "Out of string space".
void LINELOOP(runtime::RunState& run, const Band& band, float speed, long script_channel, long text_channel,
              const runtime::CallSite& where = runtime::CallSite::current());

}  // namespace glidebar::script

#endif  // GLIDEBAR_SCRIPT_CRAWL_H_
