// SPDX-License-Identifier: GPL-3.0-or-later
// The folders a board's files land in, and the only way they land there:
// a name the board gave cut down to a plain file name, and a checked move
// that never writes over a file, nor beside one whose name differs only in
// case (as the boards' own systems could not tell them apart), and never
// follows a link out of the folder.
#ifndef GLIDEBAR_PLAYER_LINE_DOWNLOADS_H_
#define GLIDEBAR_PLAYER_LINE_DOWNLOADS_H_

#include <string>
#include <string_view>

namespace glidebar::player {

// The file name in `name` without any path: what follows its last '/',
// '\' or drive colon. "" when nothing usable is left: an empty name, "."
// or "..", one with a control byte, or one longer than 255 bytes.
std::string PlainName(std::string_view name);

// The name of the entry in `folder` that is `name` with ASCII case
// ignored; "" when there is none (or the folder cannot be read).
std::string FindName(const std::string& folder, const std::string& name);

// What a move does when the folder has the name already.
enum class Clash { kRefuse, kRename };

// Moves the regular file `from` into `folder` as `name` (a PlainName).
// When the name is taken (in any case), kRefuse leaves the file where it
// is and kRename takes the first free "STEM-1.EXT", "STEM-2.EXT"... The
// name it got, or "" with the reason in `error`.
std::string MoveInto(const std::string& from, const std::string& folder, const std::string& name, Clash clash,
                     std::string* error);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_LINE_DOWNLOADS_H_
