// The main menu's news: the news button (shown while the feed has items, pulsing while some
// are unseen) and the news list in the screen's "news_view" layer, one entry per feed item
// (picture, text, link) in a draggable column whose frame grows with the entries.
//
// Pictures are fetched on demand by the news service, which files them in the image database
// under names of its own (news_image_name), so a feed's picture name never reaches a game frame.
// The list lays its entries out again whenever one arrives (refresh_news).
// Main loop only; the pulse, the spinners and the slides run on the screen's timer (frame
// time); the signals arrive inside the platform services' update.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "all-phone/screens/slot_card.h"
#include "lib/zcore/value.h"
#include "lib/zframe/zui.h"
#include "platform/signal.h"
#include "platform/timer.h"

namespace news_view {

// The layout step's constants: the gap between entries, the height an awaited picture keeps,
// the entry's border.
inline constexpr double ENTRY_GAP = 15;
inline constexpr double SPINNER_HEIGHT = 200;
inline constexpr double BORDER = 2;
inline constexpr double PANEL_WIDTH = 400;

class NewsPanel {
 public:
  ~NewsPanel();
  // Binds the button and the close button, and listens to the feed's, the pictures', the
  // remote configuration's and the purchase sync's signals. `screen_scale`: the pictures'
  // reference scale.
  void init(slot_card::SlotHost& host, double screen_scale);
  // Stops listening and lets the fetched pictures go with the screen.
  void destroy();

  void check_news();
  void show_news(bool forced = false);
  void refresh_news();
  void hide_news();

  // Seam: how a link is opened (the framework's URL opener by default).
  std::function<void(const std::string& url)> open_url;

  // State, read by tests.
  bool pulse_running = false;
  bool stop_animation = false;
  // The entries' views in feed order (owned by the rows view).
  std::vector<zframe::zui::ZView*> entries() const;

 private:
  void start_pulse();
  void pulse_beat();
  void stop_pulse_now();
  void spin(std::weak_ptr<zframe::zui::ZObject> weak);
  zframe::zui::ViewPtr build_entry(const zcore::Value& item);

  slot_card::SlotHost* host_ = nullptr;
  double screen_scale_ = 1;
  std::vector<signals::Handle> handlers_;
  platform::TimerHandle pulse_tween_, pulse_wait_;
};

}  // namespace news_view
