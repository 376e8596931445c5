// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/script/crawl.h"

#include <algorithm>

#include "glidebar/runtime/channel.h"
#include "glidebar/runtime/text.h"
#include "glidebar/script/pair.h"

namespace glidebar::script {
namespace {

using runtime::RunState;

float Edge(double base, float charcount) { return static_cast<float>(base - static_cast<double>(charcount) * 10.0); }

// The lines of the character groups. A group's lines change only while
// CHARCOUNT climbs, so they are made again only then. At the cap every group
// is the same but for its character: the block then holds kBatch groups,
// whose characters are set a run at a time and which are written together.
class GroupWriter {
 public:
  GroupWriter(RunState& run, const Band& band, float speed, long channel)
      : run_(run), band_(band), speed_(speed), channel_(channel) {}
  // Emits the groups of the characters of `text`, all written on return.
  void EmitLine(std::string_view text);

 private:
  void Write() {  // the groups emitted and not yet written
    if (filled_ == 0) return;
    runtime::WRITELINES(run_, channel_, block_, filled_ * group_lines_);
    filled_ = 0;
  }
  void Raise();
  void Build(std::size_t groups);
  static constexpr std::size_t kCharAt = 7;  // after "!|@H8" and the pair of TEXTY
  // Groups in the block at the cap: 3.3 kB at SPEED 1, 22 kB at 20, so
  // that most of its 512-byte writes go out from it without a copy.
  static constexpr std::size_t kBatch = 64;

  RunState& run_;
  const Band& band_;
  float speed_;
  long channel_;
  float charcount_ = 0;  // never reset, capped at 60
  runtime::LineBlock block_;
  std::size_t groups_ = 0;       // groups the block holds
  std::size_t group_lines_ = 0;  // lines of each
  std::size_t group_bytes_ = 0;  // and their bytes
  std::size_t filled_ = 0;       // groups emitted and not yet written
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

// A failure's report gives the line and column of the call that met it, so
// the calls that can fail here and in GroupWriter::Write keep their places.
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
          groups.EmitLine(std::string_view(line).substr(0, length));
          firstpass = false;
        }
      },
      where);
}

namespace {

void GroupWriter::EmitLine(std::string_view text) {
  for (; !text.empty() && charcount_ != kCharCountCap; text.remove_prefix(1)) {
    Raise();
    block_.Set(0, kCharAt, text[0]);
    filled_ = 1;
    Write();
  }
  // At the cap the characters go into the block's groups a run at a time.
  while (!text.empty()) {
    const std::size_t n = std::min(groups_ - filled_, text.size());
    block_.SetEvery(kCharAt + filled_ * group_bytes_, group_bytes_, text.substr(0, n));
    text.remove_prefix(n);
    filled_ += n;
    if (filled_ == groups_) Write();
  }
  Write();
}

// CHARCOUNT up by one, to the cap, and the group's lines made again for it;
// at the cap nothing changes, so it is not called. Before the cap the block
// holds one group.
void GroupWriter::Raise() {
  float raised = static_cast<float>(static_cast<double>(charcount_) + 1.0);
  if (raised > kCharCountCap) raised = kCharCountCap;
  charcount_ = raised;
  Build(charcount_ == kCharCountCap ? kBatch : 1);
}

// The block of `groups` groups for the present CHARCOUNT; every group before
// it has been written.
void GroupWriter::Build(std::size_t groups) {
  const std::string text = TextLine(band_, ' ');
  const std::string grab = GrabLine(band_, charcount_);
  const std::string paste = PasteLine(band_, charcount_);
  const float bound = speed_;
  block_.Clear();
  for (std::size_t g = 0; g < groups; ++g) {
    block_.Add(text);
    for (float j = 1; j <= bound; j = static_cast<float>(j + 1.0)) block_.Add(grab);
    block_.Add(paste);
  }
  groups_ = groups;
  group_lines_ = block_.size() / groups;
  group_bytes_ = block_.bytes().size() / groups;
}

}  // namespace
}  // namespace glidebar::script
