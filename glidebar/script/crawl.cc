// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/script/crawl.h"

#include "glidebar/runtime/channel.h"
#include "glidebar/runtime/text.h"
#include "glidebar/script/pair.h"

namespace glidebar::script {
namespace {

using runtime::RunState;

float Edge(double base, float charcount) { return static_cast<float>(base - static_cast<double>(charcount) * 10.0); }

// The lines of the character groups. A group's lines change only while
// CHARCOUNT climbs, so they are made again only then; in between only the
// character of the text line changes.
class GroupWriter {
 public:
  GroupWriter(RunState& run, const Band& band, float speed, long channel)
      : run_(run), band_(band), speed_(speed), channel_(channel) {}

  void Emit(char c) {
    if (charcount_ != kCharCountCap) Raise();
    group_.Set(0, kCharAt, c);
    runtime::WRITELINES(run_, channel_, group_);
  }

 private:
  // "!|@H8", the pair of TEXTY, then the character.
  static constexpr std::size_t kCharAt = 7;

  // CHARCOUNT up by one, to the cap, and the group's lines made again for
  // it; at the cap nothing changes, so it is not called.
  void Raise() {
    float raised = static_cast<float>(static_cast<double>(charcount_) + 1.0);
    if (raised > kCharCountCap) raised = kCharCountCap;
    charcount_ = raised;
    Build();
  }

  void Build() {
    group_.Clear();
    group_.Add(TextLine(band_, ' '));
    const std::string grab = GrabLine(band_, charcount_);
    const float bound = speed_;
    for (float j = 1; j <= bound; j = static_cast<float>(j + 1.0)) group_.Add(grab);
    group_.Add(PasteLine(band_, charcount_));
  }

  RunState& run_;
  const Band& band_;
  float speed_;
  long channel_;
  float charcount_ = 0;  // never reset, capped at 60
  runtime::LineBlock group_;
};

}  // namespace

Band MakeBand(float texty, float bandtop, float bandbottom) {
  return Band{PAIR(texty), PAIR(bandtop), PAIR(bandbottom)};
}

std::string OpeningLine(const Band& band) {
  return "!|1K|*|w0010271610|c00|W00|S010F|BGY" + band.bandtop + "HS" + band.bandbottom + "|Y00000100";
}

std::string TextLine(const Band& band, char c) { return "!|@H8" + band.texty + std::string(1, c) + "|c00"; }

std::string GrabLine(const Band& band, float charcount) {
  return "!|1C" + PAIR(Edge(630, charcount)) + band.bandtop + "HS" + band.bandbottom + "0";
}

std::string PasteLine(const Band& band, float charcount) {
  return "!|1P" + PAIR(Edge(620, charcount)) + band.bandtop + "000|BHI" + band.bandtop + "HS" + band.bandbottom;
}

void LINELOOP(RunState& run, const Band& band, float speed, long script_channel, long text_channel,
              const runtime::CallSite& where) {
  runtime::MakeText(
      run,
      [&] {
        GroupWriter groups(run, band, speed, script_channel);
        bool firstpass = true;
        std::string line(BANNER);
        while (runtime::ATEND(run, text_channel) == 0) {
          if (!firstpass) {
            line = runtime::READLINE(run, text_channel);
            runtime::JoinText(run, line, " ");
          }
          const std::size_t length = line.size();
          for (std::size_t i = 0; i < length; ++i) groups.Emit(line[i]);
          firstpass = false;
        }
      },
      where);
}

}  // namespace glidebar::script
