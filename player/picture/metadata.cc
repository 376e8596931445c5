// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/picture/metadata.h"

namespace glidebar::player {

std::vector<PictureText> PictureTexts(const Sauce* sauce) {
  std::vector<PictureText> texts;
  // An empty text gets no pair, so a blank field of the record leaves no keyword behind.
  auto add = [&texts](const char* keyword, const std::string& text) {
    if (!text.empty()) texts.push_back({keyword, text});
  };
  if (sauce != nullptr) {
    add("Title", sauce->title);
    add("Author", sauce->author);
    add("Group", sauce->group);
    if (sauce->date) add("Creation Time", sauce->date->Iso());
    std::string description;
    // The newline goes before each line but the first: "a" and "b" give "a\nb", with none at the
    // end.
    for (std::size_t i = 0; i < sauce->comments.size(); ++i) description += (i == 0 ? "" : "\n") + sauce->comments[i];
    // A block of blank lines says nothing.
    if (description.find_first_not_of(" \n") != std::string::npos) add("Description", description);
  }
  // Outside the null check, so the list has at least this pair even without a record.
  add("Source", "RIPscrip 1.54");
  return texts;
}

std::string GifComment(const std::vector<PictureText>& texts) {
  // The description is held back to come last, without its keyword, though PictureTexts puts
  // Source after it: Title "A" and Description "x" give "Title: A\nSource: RIPscrip 1.54\n\nx\n".
  std::string comment, description;
  for (const PictureText& t : texts) {
    if (t.keyword == "Description") description = t.text;
    else comment += t.keyword + ": " + t.text + "\n";
  }
  if (!description.empty()) comment += "\n" + description + "\n";
  return comment;
}

}  // namespace glidebar::player
