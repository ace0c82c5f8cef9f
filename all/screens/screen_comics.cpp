/*
 * Turns a comic's script text into sprites with keyframes and plays them page by page. Reader goes
 * through the text row by row and leaves the draw order to a last step; rows it refuses become
 * problems that init logs. init builds one view per page and hangs sprites and captions on them,
 * then update drives two clocks: t decides when a page is over, keyframe_clock places the sprites.
 * Every picture is worked out afresh from keyframes and clock, so a tap can jump ahead. Taps lead
 * from skip through a fade-out to do_next_page and, after the last page, to end_at_once.
 */
#include "all/screens/screen_comics.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/screen_utils.h"
#include "all/sound_db.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zframe/battle_time.h"
#include "lib/zframe/zui_window.h"
#include "platform/easing.h"

namespace screen_comics {

bool DEBUG_COMIC_TEXT = false;

namespace {

namespace zui = zframe::zui;
using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("screen_comics");
  return l;
}

// ---- reading ---------------------------------------------------------------------------------

void erase_all(std::string& s, std::string_view what) {
  // The search goes on from the place of the cut, so a match that forms by joining the two sides
  // stays: ".p.pngng" without ".png" leaves ".png". `what` must not be empty, since an empty match
  // would be found at the same place forever.
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) {
    s.erase(at, what.size());
  }
}

// A row's fields: quotes and ".png" dropped, split at commas, a run of commas one separator.
// Spaces around a field are not part of it.
std::vector<std::string> fields_of(std::string row) {
  // Quotes go before the split and so do not protect a comma: "a,b" in quotes is still two fields.
  erase_all(row, "\"");
  erase_all(row, ".png");
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= row.size()) {
    size_t comma = row.find(',', start);
    if (comma == std::string::npos) comma = row.size();
    size_t a = start, b = comma;
    while (a < b && std::isspace(static_cast<unsigned char>(row[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(row[b - 1]))) --b;
    // A field that is empty or all spaces is dropped and the later ones move up: `a, ,7` gives a
    // at 0 and 7 at 1. The handlers and the reports count the fields that are left.
    if (b > a) out.push_back(row.substr(a, b - a));
    start = comma + 1;
  }
  return out;
}

// The whole field as a finite number.
bool number_of(const std::string& f, double& out) {
  char* end = nullptr;
  const double v = std::strtod(f.c_str(), &end);
  // Refuses a text with no number at its start, one with a rest ("12px"), and "inf", "nan" or an
  // overflow such as 1e999. `out` keeps its old value then.
  if (end == f.c_str() || *end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Fields [from, from + n) as numbers into `out`; the first one that is not a number, if any.
std::optional<size_t> numbers_of(const std::vector<std::string>& f, size_t from, size_t n,
                                 double* out) {
  // The caller checks first that the row has from + n fields. On a failure the numbers before the
  // bad one are already in `out`.
  for (size_t i = 0; i < n; ++i) {
    if (!number_of(f[from + i], out[i])) return from + i;
  }
  return std::nullopt;
}

// Good for one read, since the result is moved out at the end. index_ gives a sprite's position in
// s_.sprites, and line_ is the row that problem() reports.
class Reader {
 public:
  Script read(std::string_view text) {
    int line = 0;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      if (nl == std::string_view::npos) nl = text.size();
      std::string row(text.substr(pos, nl - pos));
      pos = nl + 1;
      // Blank rows count too, so the numbers match those of a text editor.
      ++line;
      erase_all(row, "\r");
      line_ = line;
      std::vector<std::string> f = fields_of(std::move(row));
      if (f.empty()) continue;
      if (f[0] == "PAGE_END") {
        page_end(f);
      } else if (f[0] == "ORDER") {
        // The ids wait with their line number until finish, so an ORDER row may stand above the
        // sprites it names.
        for (size_t i = 1; i < f.size(); ++i) order_.push_back({f[i], line});
      } else if (f[0] == "TEXT") {
        caption(f);
      } else {
        keyframe(f);
      }
    }
    finish();
    return std::move(s_);
  }

 private:
  void problem(const std::string& what) {
    s_.problems.push_back(fmt::sprintf("line %d: %s", line_, what));
  }
  // True means that the problem is reported and the caller must drop the row. Field numbers are
  // given from 1: for `PAGE_END,abc` the bad index is 1 and the report says field 2.
  bool not_a_number(const std::vector<std::string>& f, std::optional<size_t> bad) {
    if (!bad) return false;
    problem(fmt::sprintf("field %d (%s) is not a number", int(*bad) + 1, f[*bad]));
    return true;
  }

  void page_end(const std::vector<std::string>& f) {
    double end = 0;
    if (f.size() < 2) return problem("PAGE_END without its end frame");
    // A refused PAGE_END closes nothing: the sprites that follow join the page that is still open.
    if (not_a_number(f, numbers_of(f, 1, 1, &end))) return;
    s_.page_ends.push_back(end);
  }

  void caption(const std::vector<std::string>& f) {
    if (f.size() < 11) return problem(fmt::sprintf("TEXT needs 11 fields, it has %d", f.size()));
    auto sprite = index_.find(f[2]);
    if (sprite == index_.end())
      return problem(fmt::sprintf("TEXT names sprite %s before any keyframe row of it", f[2]));
    // n[0] to n[7] take fields 3 to 10 (x, y, w, h, rot, r, g, b), n[8] the optional line count. A
    // row refused here is not yet in captioned_, so a later good row for the same key and sprite
    // still counts.
    double n[9];
    if (not_a_number(f, numbers_of(f, 3, 8, n))) return;
    n[8] = 0;
    if (f.size() > 11 && not_a_number(f, numbers_of(f, 11, 1, &n[8]))) return;
    // Only the first row for a key and a sprite counts.
    if (!captioned_.insert({f[1], f[2]}).second) return;
    Caption c;
    c.key = f[1];
    c.x = n[0], c.y = n[1], c.w = n[2], c.h = n[3], c.rotation = n[4];
    c.color = platform::Color{n[5], n[6], n[7], 255};
    // A fraction below 1 is cut to 0 and so means fitting to the box.
    c.fit_lines = n[8] > 0 ? int(n[8]) : 0;
    c.line = line_;
    s_.sprites[sprite->second].captions.push_back(std::move(c));
  }

  void keyframe(const std::vector<std::string>& f) {
    auto known = index_.find(f[0]);
    const bool first = known == index_.end();
    // A later row needs its image field (unused) and the fields up to the ease; the first row
    // needs the anchors too.
    const size_t need = first ? 11 : 9;
    if (f.size() < need) {
      return problem(fmt::sprintf("a keyframe row of %s needs %d fields, it has %d", f[0],
                                  int(need), f.size()));
    }
    // n[0] is the frame from field 1; field 2, the image, is passed over; the rest starts at n[1].
    // A first row reads 11 - 3 = 8 numbers, with the anchors in n[7] and n[8]. A later row reads
    // 6, up to the ease in n[6], and leaves the anchors unset, so they are used just under
    // `first`.
    double n[10];
    if (not_a_number(f, numbers_of(f, 1, 1, n))) return;
    if (not_a_number(f, numbers_of(f, 3, need - 3, n + 1))) return;
    Keyframe k{n[0], n[1], n[2], n[3], n[4], n[5], n[6] > 0};
    if (first) {
      SpriteScript sp;
      sp.id = f[0];
      sp.image = f[2];
      // The open page is one more than the pages closed so far: after one PAGE_END a new sprite
      // lands on page 2. It stays there even if later rows of its id follow another PAGE_END.
      sp.page = int(s_.page_ends.size()) + 1;
      sp.anchor_x = n[7];
      sp.anchor_y = n[8];
      sp.line = line_;
      k.alpha = 0;  // a sprite always starts invisible
      sp.keys.push_back(k);
      // The size before the push is the position the new sprite gets.
      index_[sp.id] = s_.sprites.size();
      s_.sprites.push_back(std::move(sp));
      return;
    }
    SpriteScript& sp = s_.sprites[known->second];
    // Frames of a sprite must not go backwards, as sprite_state walks the rows in order and stops
    // at the first step that has not begun. Equal frames pass and make a step of no duration. The
    // comparison is with the last row accepted, so a refused row does not shift the limit.
    if (k.frame < sp.keys.back().frame) {
      return problem(fmt::sprintf("keyframe %g of %s comes before its previous one (%g)",
                                  k.frame, f[0], sp.keys.back().frame));
    }
    sp.keys.push_back(k);
  }

  void finish() {
    // Sprites of a page that no PAGE_END closes are dropped, with their captions.
    const int pages = int(s_.page_ends.size());
    std::vector<SpriteScript> kept;
    // Dropping a sprite moves the later ones up, so the index is built again from the kept list.
    index_.clear();
    for (size_t i = 0; i < s_.sprites.size(); ++i) {
      if (s_.sprites[i].page > pages) {
        line_ = s_.sprites[i].line;
        problem(fmt::sprintf("sprite %s comes after the last PAGE_END", s_.sprites[i].id));
        continue;
      }
      index_[s_.sprites[i].id] = kept.size();
      kept.push_back(std::move(s_.sprites[i]));
    }
    s_.sprites = std::move(kept);
    for (const auto& [id, line] : order_) {
      // A sprite dropped above is missing here too, so an ORDER row that names it is reported as
      // well.
      if (index_.count(id)) {
        s_.order.push_back(id);
      } else {
        line_ = line;
        problem(fmt::sprintf("ORDER names sprite %s, which has no keyframe row", id));
      }
    }
  }

  Script s_;
  int line_ = 0;
  std::map<std::string, size_t> index_;
  std::vector<std::pair<std::string, int>> order_;
  std::set<std::pair<std::string, std::string>> captioned_;
};

std::string game_suffix() {
  std::string s = "_";
  // The cast matters: toupper is undefined for a negative char.
  for (char c : VH_GAME) s += char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Null when the class is not registered or makes some other type; captions are then left out and
// the comic still plays.
std::shared_ptr<gg::GGLabel> make_label() {
  const zui::ClassInfo* c = zui::find_class("GGLabel");
  return c ? std::dynamic_pointer_cast<gg::GGLabel>(c->create()) : nullptr;
}

std::shared_ptr<gg::GGLabel> caption_label(const Caption& c, const zui::ZView& sprite) {
  auto l = make_label();
  if (!l) return nullptr;
  l->font_name = "body";
  l->font_size = 22;
  l->line_height = 0.9;
  l->vertical_align = "middle";
  l->colors.text = c.color;
  if (c.fit_lines > 0) {
    l->fit_lines = c.fit_lines;
  } else {
    l->fit_size = true;
  }
  if (DEBUG_COMIC_TEXT) l->colors.background = platform::Color{0, 0, 0, 80};
  l->text = i18n::_(c.key + game_suffix());
  l->size = {c.w, c.h};
  // With the anchor in the middle of the box, pos is the caption's centre and the turn goes around
  // it.
  l->anchor = {c.w / 2, c.h / 2};
  // The script's offsets count from the sprite's anchor, so build_pages must set that anchor
  // before it asks for the captions.
  l->pos = {sprite.anchor.x + c.x, sprite.anchor.y + c.y};
  // The views turn counter-clockwise for a positive angle; a caption's degrees turn clockwise.
  l->r = -c.rotation * M_PI / 180;
  screen_utils::pass_taps(*l);
  return l;
}

}  // namespace

Script read_script(std::string_view text) {
  return Reader().read(text);
}

// Replays the steps from the first row at each call and keeps nothing between calls, so the same
// clock gives the same picture. With rows at frames 0, 30 and 60 and a clock of 1.5 s, the first
// step (0 to 1 s) is complete and leaves the second row's values; the second step (1 to 2 s) then
// starts from them and is half over.
SpriteState sprite_state(const std::vector<Keyframe>& keys, double clock) {
  if (keys.empty()) return {};
  static const platform::easing::Curve out = platform::easing::lookup("out-expo");
  static const platform::easing::Curve in = platform::easing::lookup("in-expo");
  const Keyframe& k0 = keys.front();
  // Before its first row's frame a sprite already stands at that row's values; read_script has set
  // their alpha to 0, so it is not seen.
  SpriteState s{k0.x, k0.y, k0.sx, k0.sy, k0.alpha};
  for (size_t i = 1; i < keys.size(); ++i) {
    const double start = keys[i - 1].frame / COMIC_FPS;
    if (!zframe::time_reached(clock, start)) break;
    const Keyframe& k = keys[i];
    const double duration = (k.frame - keys[i - 1].frame) / COMIC_FPS;
    const double phase = zframe::time_phase(clock - start, duration);
    // A finished step takes exactly 1 instead of asking the curve, so the next one starts from the
    // row's exact values.
    const double e = phase >= 1 ? 1 : (k.ease_out ? out : in)(phase);
    // Each step moves from where the sprite stands to the row's values.
    s = {s.x + (k.x - s.x) * e, s.y + (k.y - s.y) * e, s.sx + (k.sx - s.sx) * e,
         s.sy + (k.sy - s.sy) * e, s.alpha + (k.alpha - s.alpha) * e};
    if (phase < 1) break;
  }
  return s;
}

ScreenComics::ScreenComics() {
  required_sounds = {"common"};  // the page turn
  ref_res = texture_size_alias("iphone");
  play_sound = [](const std::string& id) { sound_db.queue(id); };
}

void ScreenComics::init(double w, double h, DoneCallback done) {
  // As the director's item the script and the stage come in the switch arguments.
  if (const ComicArgs* comic = args.get<ComicArgs>()) {
    comic_data = comic->comic_data;
    level_idx = comic->level_idx;
  }
  // init may run again on the same object. Pending tweens write to the old pages' alpha and call
  // back into this screen, so they go before the views do.
  timer_.clear();
  WindowScreen::destroy();
  page_views.clear();
  sprites.clear();
  end_times.clear();
  done_ = std::move(done);
  t = keyframe_clock = 0;
  playing = true;
  skipping = finishing = fading_in_ = empty_ = false;
  current_page_id = 0;

  const screen_utils::ClampedWindow area = fit_layout(w, h);
  const zui::ClassInfo* wc = zui::find_class("ZWindow");
  window_ = wc ? std::dynamic_pointer_cast<zui::ZWindow>(wc->create()) : nullptr;
  if (window_) {
    window_->size = {area.sw, area.sh};
    window_->scale = {area.scale, area.scale};
    window_->origin = area.origin;
    window_->colors.background = platform::Color{0, 0, 0, 255};
  } else {
    log().error("the comic's window cannot be made");
  }

  // A script with bad rows still plays with what could be read; the problems are just logged.
  script = read_script(comic_data);
  for (const std::string& p : script.problems) log().error("comic script, %s: skipped", p);
  if (window_) build_pages(area.sw);
  // Two digits at least: level 3 asks for MusicBattlePrep_03. This comes before the check for
  // pages, so the music is queued for an empty comic too.
  if (level_idx && play_sound) play_sound(fmt::sprintf("MusicBattlePrep_%02d", *level_idx));
  if (page_views.empty()) {
    // Nothing to show (a missing script is reported by whoever read it): the comic ends as
    // soon as it is shown, so the player never waits on a black screen.
    if (!comic_data.empty()) log().error("the comic has no page; it ends at once");
    // done is not called from within init; update does it once the host is the active item.
    empty_ = true;
    playing = false;
    return;
  }
  current_page_id = 1;
  // Places the sprites for clock 0, so the first picture is right before any update.
  apply_keyframes();
  if (fade_in) {
    // Holding `playing` back stops both clocks while the colour changes, so no keyframe time is
    // lost to the fade.
    playing = false;
    fading_in_ = true;
    // The tween keeps pointers into fade_in->start, so fade_in must keep its value until the fade
    // is over. update copies the colour to the window.
    platform::Color& c = fade_in->start;
    window_->colors.background = c;
    timer_.tween(fade_in->seconds, {{&c.r, 0}, {&c.g, 0}, {&c.b, 0}, {&c.a, 255}}, "linear",
                 [this] {
                   fading_in_ = false;
                   if (window_ && fade_in) window_->colors.background = fade_in->start;
                   if (finishing) return;
                   playing = true;
                   t = 0;
                 });
  }
}

void ScreenComics::build_pages(double sw) {
  for (double end : script.page_ends) {
    // Pages are not hidden here. A later page stays unseen because its sprites have alpha 0 until
    // their first row's frame, so that frame should lie after the earlier pages' ends.
    auto page = std::make_shared<zui::ZView>();
    page->initialize({});
    page->size = {GUI_REF_W, GUI_REF_H};
    page->anchor = {GUI_REF_W / 2, 0};
    page->pos = {sw / 2, 0};
    screen_utils::pass_taps(*page);
    window_->add_child(page);
    page_views.push_back(page);
    // Frame 90 ends its page at 3 s, counted from the start of the comic and not of the page.
    end_times.push_back(end / COMIC_FPS);
  }
  std::map<std::string, size_t> by_id;
  for (const SpriteScript& sp : script.sprites) {
    auto view = screen_utils::picture(sp.image);
    // The script measures ay from the bottom and the view from the top: 0.25 on a picture 200 high
    // gives 0.75 * 200 = 150.
    view->anchor = {sp.anchor_x * view->size.x, (1 - sp.anchor_y) * view->size.y};
    for (const Caption& c : sp.captions) {
      if (auto l = caption_label(c, *view)) view->add_child(l);
    }
    by_id[sp.id] = sprites.size();
    sprites.push_back({view, sp.page, sp.keys});
  }
  // Only the sprites the draw order names are put on their pages.
  for (const std::string& id : script.order) {
    // at() finds every id because finish let through just those of kept sprites; it also dropped
    // sprites beyond the last closed page, which keeps page - 1 within page_views.
    const Sprite& s = sprites[by_id.at(id)];
    page_views[size_t(s.page - 1)]->add_child(s.view);
  }
}

void ScreenComics::advance_keyframes(double dt) {
  keyframe_clock += dt;
  apply_keyframes();
}

// Sets absolute values for the sprites of all pages, shown or not, so an extra call changes
// nothing.
void ScreenComics::apply_keyframes() {
  for (Sprite& s : sprites) {
    const SpriteState st = sprite_state(s.keys, keyframe_clock);
    s.view->pos = {st.x, st.y};
    s.view->scale = {st.sx, st.sy};
    s.view->alpha = st.alpha;
  }
}

zframe::zui::ZView* ScreenComics::current_page() {
  if (current_page_id < 1 || current_page_id > int(page_views.size())) return nullptr;
  return page_views[size_t(current_page_id - 1)].get();
}

void ScreenComics::update(double dt) {
  if (empty_) {
    const director::Director* d = director::get();
    // `finishing` keeps this to one call. Until the host is the director's active item the comic
    // waits; without a host or a director it ends at the first update.
    if (!finishing && (!host || !d || d->active_item.get() == host)) end_at_once();
    return;
  }
  if (playing) {
    t += dt;
    // The step that carries the clock past the page's end is not given to the sprites.
    if (zframe::time_exceeded(t, end_times[size_t(current_page_id - 1)])) {
      // t now stands past the end while keyframe_clock stays a step behind. With an end at 3 s, t
      // at 2.98 and a step of 0.05, t becomes 3.03 and the sprites stay at their picture for 2.98.
      playing = false;
    } else {
      advance_keyframes(dt);
    }
  }
  // Runs even when no page plays, since the fade-in and the page fade-outs happen just then.
  timer_.update(dt);
  if (fading_in_ && window_ && fade_in) window_->colors.background = fade_in->start;
  WindowScreen::update(dt);
}

void ScreenComics::skip() {
  // A tap during the fade-out is dropped; otherwise a second tween would start and turn two pages.
  if (skipping || finishing || !current_page()) return;
  if (playing) {
    do_last_frame();
    return;
  }
  skipping = true;
  if (play_sound) play_sound("GUINotificationPaperOver");
  current_page()->tween_on(timer_, 0.25, {{&current_page()->alpha, 0}}, "linear",
                           [this] { do_next_page(); });
}

void ScreenComics::do_last_frame() {
  const double end = end_times[size_t(current_page_id - 1)];
  const double step = 1 / COMIC_FPS;
  // With t at 2.95 and an end at 3, two steps of 1/30 s carry both clocks 0.067 on. One
  // apply_keyframes after the loop is enough, as the picture depends on the final clock alone.
  while (!zframe::time_reached(t, end)) {
    keyframe_clock += step;
    t += step;
  }
  apply_keyframes();
  // t is set back to the exact end, while keyframe_clock keeps the overshoot of less than one
  // step.
  t = end;
  playing = false;
}

void ScreenComics::do_next_page() {
  if (zui::ZView* page = current_page()) page->hidden = true;
  if (current_page_id < int(page_views.size())) {
    ++current_page_id;
    current_page()->hidden = false;
    // The clocks are not reset: end times and keyframes count from the start of the comic, so the
    // next page goes on from here.
    playing = true;
    skipping = false;
    return;
  }
  end_at_once();
}

void ScreenComics::end_at_once() {
  finishing = true;
  playing = false;
  if (!done_) return;
  // The callback may destroy this screen or start it again, so it is moved to a local and done_ is
  // emptied before the call. That also makes a second call impossible.
  DoneCallback done = std::move(done_);
  done_ = nullptr;
  done(ScreenSwitch{});
}

bool ScreenComics::on_input(const platform::Event& e) {
  using T = platform::EventType;
  if (e.type != T::keypressed && e.type != T::mousepressed && e.type != T::gamepadpressed)
    return false;
  skip();
  return true;
}

void ScreenComics::destroy() {
  timer_.clear();
  // A comic torn down early does not report an end: its callback is dropped, not called.
  done_ = nullptr;
  WindowScreen::destroy();
  page_views.clear();
  sprites.clear();
}

void register_screen() {
  director::register_screen("screen_comics", [] { return std::make_shared<ScreenComics>(); });
}

}  // namespace screen_comics
