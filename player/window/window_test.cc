// SPDX-License-Identifier: GPL-3.0-or-later
// The window under SDL's offscreen driver: the pixels it shows at the end
// of a play, read back from its framebuffer, are ripplay's PNG of the same
// script; a pause holds the picture; `s` saves what the window shows; a
// click on a menu's button sends the button's command; SDL's keys and
// mouse reach the view as its events.
#include "player/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "player/rip/terminal.h"
#include "player/view/live_play.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::TempDir;
using glidebar::testing::WriteFile;
using testing::RgbPicture;

// Setting SDL_VIDEODRIVER makes Window::Open leave the driver to SDL instead of looking for
// DISPLAY or WAYLAND_DISPLAY, so the tests run without a desktop. The variable stays set for the
// rest of the process. A failure here is recorded with SDL's reason but does not stop the test, so
// a caller checks the pointer itself before using it. Any window opened earlier must be destroyed
// first, since Open refuses while SDL's video is initialised.
std::unique_ptr<Window> OpenOffscreen(WindowOptions options) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::string error;
  std::unique_ptr<Window> window = Window::Open(options, &error);
  EXPECT_NE(window, nullptr) << error;
  return window;
}

// Copies the framebuffer at the moment of the call, so two pictures taken at different times can
// be compared later. ReadBack fills in the size through the pointers, and gives no bytes when the
// window has no framebuffer.
RgbPicture Shown(const Window& window) {
  RgbPicture p;
  p.rgb = window.ReadBack(&p.width, &p.height);
  return p;
}

// The window, with things done at set times of the play: events put in
// SDL's queue, pictures read back. Each action runs once its time has come,
// at the first wait after it.
class Driven : public Display {
 public:
  // The times of the actions count from here, not from the start of the play, so whatever runs
  // between this and Run uses some of them up. The actions must be in order of time, because Wait
  // looks only at the next one.
  Driven(Window& window, std::vector<std::pair<double, std::function<void()>>> actions)
      : window_(window), actions_(std::move(actions)), start_(SteadyClock().Now()) {}
  void Show(const Screen& screen, const Rect& changed) override { window_.Show(screen, changed); }
  void SetStatus(const std::string& status) override {
    // Kept as well as passed on, so a test can search after the play for a status that showed only
    // for a while.
    statuses.push_back(status);
    window_.SetStatus(status);
  }
  using Display::Wait;
  // Runs the actions that are due, then hands the wait to the real window. An event an action
  // pushes is in SDL's queue before that wait begins, so the same call can return it.
  ViewEvent Wait(double seconds, const Watched& line) override {
    const double now = SteadyClock().Now() - start_;
    while (next_ < actions_.size() && actions_[next_].first <= now) actions_[next_++].second();
    // Cuts the wait short at the next action, which would otherwise run late or not until some
    // event came. With 0.62 s gone and an action due at 0.7, a wait of 1 s becomes one of 0.08 s.
    // The loop above has left only actions later than now, so the result is not negative on that
    // account.
    if (next_ < actions_.size()) seconds = std::min(seconds, actions_[next_].first - now);
    return window_.Wait(seconds, line);
  }
  std::vector<std::string> statuses;

 private:
  // Borrowed, not owned: the window has to outlive this object.
  Window& window_;
  std::vector<std::pair<double, std::function<void()>>> actions_;
  std::size_t next_ = 0;
  double start_;
};

// Stands in for typed characters, which Translate takes from text events and not from key presses.
// Text longer than SDL's fixed buffer is cut and still ends in a null. SDL copies the event into
// its queue, so a local one will do.
void PushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
  SDL_PushEvent(&e);
}

// Only the key symbol and the modifiers are set, as KeyCode reads nothing else.
void PushKey(SDL_Keycode key, Uint16 mod = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

// The place is in window pixels, not screen pixels; Translate turns it into a screen pixel through
// the layout.
void PushButton(bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x, e.button.y = y;
  SDL_PushEvent(&e);
}

// With `once` false the play is ended by the test itself, by pushing a q.
LiveOptions FastOptions(int scale, double speed, bool once = true) {
  LiveOptions o;
  o.once = once;
  o.play.speed = speed;
  o.play.fps = 60;
  o.play.geometry.scale = scale;
  o.installed_fonts_dir = "";
  return o;
}

// ripplay's PNG of the script, at this scale, with the corpus's fonts and
// icons when it has them.
RgbPicture RipplayPng(const std::string& script, int scale, const TempDir& dir, bool aspect = false) {
  // Each call writes the same file in `dir` over the last one, which does no harm because the
  // picture is read into memory before the function returns.
  std::vector<std::string> args = {"--no-gif", "-s", std::to_string(scale), "--png", dir / "ripplay.png"};
  if (aspect) args.push_back("--aspect");
  const std::string corpus = testing::CorpusDir();
  if (!corpus.empty()) args.insert(args.end(), {"--fonts", corpus + "/fonts", "--icons", corpus + "/icons"});
  args.push_back(script);
  EXPECT_EQ(testing::RunRipplay(args).status, 0) << script;
  return testing::ReadPng(dir / "ripplay.png");
}

TEST(WindowTest, ShowsWhatRipplayWritesAtScaleOneAndTwo) {
  TempDir dir;
  WriteFile(dir / "crawl.rip", testing::CrawlScript("WATCH IT CRAWL\r\n", "3"));
  struct Case {
    std::string script;
    double speed;
    bool aspect = false;
  };
  // The 4:3 case runs faster than the plain one, and the corpus's scripts, added only when the
  // corpus is there, faster still; the pictures compared are those at the end of each play.
  std::vector<Case> cases = {{dir / "crawl.rip", 4}, {dir / "crawl.rip", 8, true}};
  const std::string corpus = testing::CorpusDir();
  if (!corpus.empty()) {
    for (const char* name : {"set1/BULLETIN.RIP", "set1/DOORS.RIP", "set2/LO-TV1.RIP", "set2/OUT-BOBA.RIP",
                             "set3/MAINMENU.RIP", "test/BUTTONS.RIP", "test/Y_FONT.RIP"})
      cases.push_back({corpus + "/rips/" + name, 256});
  }
  for (const Case& c : cases) {
    std::string error;
    std::optional<LiveScript> script = ReadScript(c.script, &error);
    ASSERT_TRUE(script) << error;
    for (int scale : {1, 2}) {
      const std::string name = c.script + " at scale " + std::to_string(scale) + (c.aspect ? ", 4:3" : "");
      // Destroyed at the end of each turn of the loop, which closes SDL's video and lets the next
      // turn open a window of another scale.
      std::unique_ptr<Window> window = OpenOffscreen({scale, c.aspect});
      ASSERT_NE(window, nullptr);
      LiveOptions o = FastOptions(scale, c.speed);
      // The same folders RipplayPng passes on, so both sides draw with the same fonts and icons.
      if (!corpus.empty()) o.play.fonts_dir = corpus + "/fonts", o.play.icons_dir = corpus + "/icons";
      LivePlay(*window, SteadyClock(), o).Run({*script});
      const RgbPicture want = RipplayPng(c.script, scale, dir, c.aspect);
      const RgbPicture got = Shown(*window);
      EXPECT_EQ(got.width, want.width) << name;
      EXPECT_EQ(got.height, want.height) << name;
      EXPECT_TRUE(got == want) << name;
    }
  }
}

// A window made larger takes the largest scale that fits it, in its
// middle, on black: the picture ripplay draws at that scale.
TEST(WindowTest, AWindowMadeLargerShowsThePictureLargerInItsMiddle) {
  TempDir dir;
  const std::string crawl = dir / "crawl.rip";
  WriteFile(crawl, testing::CrawlScript("LARGER\r\n", "2"));
  std::string error;
  std::optional<LiveScript> script = ReadScript(crawl, &error);
  ASSERT_TRUE(script) << error;
  std::unique_ptr<Window> window = OpenOffscreen({1, false});
  ASSERT_NE(window, nullptr);
  LiveOptions o = FastOptions(1, 1);
  o.play.baud = 0;
  LivePlay(*window, SteadyClock(), o).Run({*script});
  // The window's SDL id: the first there is (one window at a time).
  SDL_Window* sdl_window = nullptr;
  // Window keeps its SDL_Window to itself, so the test finds it by trying ids.
  for (Uint32 id = 1; id < 1000 && sdl_window == nullptr; ++id) sdl_window = SDL_GetWindowFromID(id);
  ASSERT_NE(sdl_window, nullptr);
  SDL_SetWindowSize(sdl_window, 1400, 800);
  ViewEvent e;
  // SDL only queues the change of size; the window takes its new framebuffer and layout when
  // Translate meets that event. Other events may come first, so up to 100 waits of 10 ms are made
  // before giving up.
  for (int i = 0; i < 100 && e.kind != ViewEvent::Kind::kResize; ++i) e = window->Wait(0.01);
  ASSERT_EQ(e.kind, ViewEvent::Kind::kResize);
  // 1400 by 800 holds 640 by 350 twice each way, as 1280 by 700; three times would need 1920 by
  // 1050.
  EXPECT_EQ(window->layout().geometry.scale, 2);
  const RgbPicture shown = Shown(*window);
  ASSERT_EQ(shown.width, 1400);
  ASSERT_EQ(shown.height, 800);
  const RgbPicture want = RipplayPng(crawl, 2, dir);
  const int x0 = (1400 - 1280) / 2, y0 = (800 - 700) / 2;
  // Gathered over all 1,120,000 pixels and checked once, so a wrong picture gives one failure and
  // not one for each pixel.
  bool same = true, black = true;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const std::uint8_t* p = &shown.rgb[(static_cast<std::size_t>(y) * shown.width + x) * 3];
      const bool inside = x >= x0 && x < x0 + 1280 && y >= y0 && y < y0 + 700;
      if (inside) {
        // Window pixel (60, 50) is compared with the PNG's pixel (0, 0), at three bytes a pixel.
        same = same && std::equal(p, p + 3, &want.rgb[(static_cast<std::size_t>(y - y0) * 1280 + x - x0) * 3]);
      } else {
        black = black && p[0] == 0 && p[1] == 0 && p[2] == 0;
      }
    }
  }
  EXPECT_TRUE(same) << "the picture at scale 2 in the middle";
  EXPECT_TRUE(black) << "black around it";
  // Back from a window pixel to the screen pixel under it.
  EXPECT_EQ(window->layout().ScreenPixel(x0 + 2 * 100 + 1, y0 + 2 * 50), std::make_pair(100, 50));
  // One column left of the picture: both coordinates come back as -1, though the row is inside it.
  EXPECT_EQ(window->layout().ScreenPixel(x0 - 1, y0), std::make_pair(-1, -1));
}

TEST(WindowTest, PauseHoldsThePictureAndSSavesIt) {
  TempDir dir;
  const std::string crawl = dir / "crawl.rip";
  WriteFile(crawl, testing::CrawlScript("A CRAWL TO PAUSE IN THE MIDDLE OF\r\n", "3"));
  std::unique_ptr<Window> window = OpenOffscreen({2, false});
  ASSERT_NE(window, nullptr);
  RgbPicture paused, later, saved_shown;
  // Each picture is read a little after the key before it, which leaves the play time to act on
  // that key. The actions write to the pictures by reference, so those are declared before and
  // outlive the play.
  Driven driven(*window, {{0.6, [] { PushText(" "); }},
                          {0.7, [&] { paused = Shown(*window); }},
                          {1.5, [&] { later = Shown(*window); }},
                          {1.55, [] { PushText("s"); }},
                          {1.7, [&] { saved_shown = Shown(*window); }},
                          {1.75, [] { PushText("q"); }}});
  std::string error;
  std::optional<LiveScript> script = ReadScript(crawl, &error);
  ASSERT_TRUE(script) << error;
  LivePlay(driven, SteadyClock(), FastOptions(2, 1, false)).Run({*script});
  ASSERT_EQ(paused.width, 1280);
  EXPECT_TRUE(paused == later) << "the picture moved while paused";
  // Without this, a play that had already ended by 0.6 s would pass the check above, its picture
  // standing still for another reason.
  EXPECT_FALSE(paused == RipplayPng(crawl, 2, dir)) << "paused before the end";
  EXPECT_TRUE(testing::ReadPng(dir / "crawl.png") == saved_shown) << "s saves what the window shows";
  bool told = false;
  for (const std::string& s : driven.statuses) told = told || s.find("paused at") != std::string::npos;
  EXPECT_TRUE(told);
}

// A click in the middle of a menu's topmost mouse button prints what the
// button sends, whatever the menu.
TEST(WindowTest, AClickOnAMenuButtonSendsItsCommand) {
  const std::string corpus = testing::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus beside the project";
  for (const char* name : {"set3/MAINMENU.RIP", "set1/MAIN5.RIP"}) {
    const std::string path = corpus + "/rips/" + name;
    std::string error;
    std::optional<LiveScript> script = ReadScript(path, &error);
    ASSERT_TRUE(script) << error;
    // The regions the menu leaves, and the last one's middle.
    TerminalOptions t;
    t.icons_dir = corpus + "/icons";
    t.fonts_dir = corpus + "/fonts";
    auto played = std::make_unique<Terminal>(t);
    // The menu is first played through a terminal with no window, only to learn where its buttons
    // lie; what that terminal sends back is not looked at.
    testing::Collect ignore;
    Player player(*played, ignore, PlayClock{0});
    player.Feed(script->bytes);
    player.Finish();
    const auto& regions = played->buttons().mouse_regions();
    int chosen = -1;
    // Goes from the last region to the first and takes one with a command that RegionAt also finds
    // at its own middle, so no other region covers the place to be clicked.
    for (int i = static_cast<int>(regions.size()) - 1; i >= 0 && chosen < 0; --i) {
      const Rect& r = regions[static_cast<std::size_t>(i)].rect;
      if (!regions[static_cast<std::size_t>(i)].command.empty() &&
          played->buttons().RegionAt((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2) == i)
        chosen = i;
    }
    ASSERT_GE(chosen, 0) << name << ": no button with a command on top";
    const MouseRegion& region = regions[static_cast<std::size_t>(chosen)];
    // The halving is done in whole screen pixels before the scale is applied: edges 10 and 21 give
    // 15, then window pixel 30.
    const int x = (region.rect.x0 + region.rect.x1) / 2 * 2, y = (region.rect.y0 + region.rect.y1) / 2 * 2;

    std::unique_ptr<Window> window = OpenOffscreen({2, false});
    ASSERT_NE(window, nullptr);
    // The release is one window pixel further each way but on the same screen pixel, as 30 and 31
    // both lie on 15 at scale 2.
    Driven driven(*window, {{0.3, [&] { PushButton(true, x, y); }},
                            {0.4, [&] { PushButton(false, x + 1, y + 1); }},
                            {0.5, [] { PushText("q"); }}});
    LiveOptions o = FastOptions(2, 1, false);
    o.play.baud = 0;
    o.play.fonts_dir = t.fonts_dir, o.play.icons_dir = t.icons_dir;
    std::vector<std::string> sent;
    o.send = [&](const std::string& command) { sent.push_back(command); };
    LivePlay(driven, SteadyClock(), o).Run({*script});
    // Compares the whole list, so a command sent twice fails as well as one not sent.
    EXPECT_EQ(sent, std::vector<std::string>{region.command}) << name;
  }
}

TEST(WindowTest, KeysAndTheMouseReachTheViewAsItsEvents) {
  std::unique_ptr<Window> window = OpenOffscreen({2, true});
  ASSERT_NE(window, nullptr);
  using K = ViewEvent::Kind;
  struct Case {
    const char* name;
    std::function<void()> push;
    ViewEvent want;
  };
  // The window's own geometry, used to find the window row where a screen row begins.
  const Geometry g{2, true};
  // Fields a case leaves out of `want` keep their defaults and are compared too. At 1280 by 960 a
  // screen pixel is 2 wide and about 2.74 high, so a press at (3, 5) falls on (1, 1). A release
  // off the picture is still reported, at (-1, -1).
  const Case kCases[] = {
      {"a character", [] { PushText("+"); }, {K::kKey, '+'}},
      {"a character of code page 437", [] { PushText("\u00E9"); }, {K::kKey, 0x82}},
      {"no character of code page 437", [] { PushText("\u4E2D"); }, {K::kNone}},
      {"beta, drawn as code page 437's sharp s", [] { PushText("\u03B2"); }, {K::kKey, 0xE1}},
      {"a control code's glyph is not the code", [] { PushText("\u2665"); }, {K::kNone}},
      {"Home", [] { PushKey(SDLK_HOME); }, {K::kKey, kKeyHome}},
      {"F10", [] { PushKey(SDLK_F10); }, {K::kKey, kKeyF1 + 9}},
      {"Enter", [] { PushKey(SDLK_RETURN); }, {K::kKey, '\r'}},
      {"Ctrl-C", [] { PushKey(SDLK_c, KMOD_LCTRL); }, {K::kKey, 3}},
      {"a letter comes as text, not as a key", [] { PushKey(SDLK_q); }, {K::kNone}},
      {"a press", [] { PushButton(true, 3, 5); }, {K::kPress, 0, 1, 1}},
      {"the last pixel", [&] { PushButton(false, 1279, 959); }, {K::kRelease, 0, 639, 349}},
      {"a row of the 4:3 picture", [&] { PushButton(true, 100, g.FirstRow(200)); }, {K::kPress, 0, 50, 200}},
      {"off the picture", [&] { PushButton(false, 1280, 0); }, {K::kRelease, 0, -1, -1}},
  };
  for (const Case& c : kCases) {
    // Pumped before the flush, so that events SDL has yet to collect are thrown away too and
    // cannot come ahead of the one pushed.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    c.push();
    const ViewEvent e = window->Wait(0);
    EXPECT_EQ(e.kind, c.want.kind) << c.name;
    EXPECT_EQ(e.key, c.want.key) << c.name;
    EXPECT_EQ(e.x, c.want.x) << c.name;
    EXPECT_EQ(e.y, c.want.y) << c.name;
  }
  // Closing the window quits.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(window->Wait(1).kind, K::kQuit);
}

// A wait watches a descriptor beside SDL's queue: it ends as soon as the
// descriptor is ready (written to while SDL waits, or ready before), after
// the events already queued, and not while it is not ready.
TEST(WindowTest, ADescriptorWatchedEndsTheWaitWhenReady) {
  std::unique_ptr<Window> window = OpenOffscreen({1, false});
  ASSERT_NE(window, nullptr);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const Watched line{fds[0], true, false};
  using K = ViewEvent::Kind;
  // Repeats the wait until something other than kNone comes or `most` seconds have gone, then
  // checks the time taken against both bounds. When kNone is what is wanted, it waits just once.
  const auto timed = [&](double seconds, K want, double least, double most, const char* name) {
    const double start = SteadyClock().Now();
    ViewEvent e;
    // Events of the window's own (its showing) pass as kNone.
    do e = window->Wait(seconds, line);
    while (e.kind == K::kNone && want != K::kNone && SteadyClock().Now() - start < most);
    const double took = SteadyClock().Now() - start;
    EXPECT_EQ(e.kind, want) << name;
    EXPECT_GE(took, least) << name;
    EXPECT_LT(took, most) << name;
  };
  // An event left from the window's opening would end the first wait early as kNone, and fail its
  // lower bound of 0.04 s.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  timed(0.05, K::kNone, 0.04, 2, "nothing: the time runs out");
  // The delay lets the wait below get past its first look at the descriptor and into SDL, so that
  // it is the waker's thread that ends it.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    (void)!::write(fds[1], "x", 1);
  });
  // The limit of 10 s is far above the 2 s allowed, so a wait that ended only by running out of
  // time would fail.
  timed(10, K::kReady, 0.05, 2, "written while SDL waits");
  writer.join();
  // The byte in the pipe has not been read, so the descriptor is ready already when the key is
  // queued; Wait looks at SDL's queue first.
  PushKey(SDLK_ESCAPE);
  timed(10, K::kKey, 0, 0.5, "the key queued first");
  timed(10, K::kReady, 0, 0.5, "then the descriptor, still ready");
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace glidebar::player
