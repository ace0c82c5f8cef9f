// The main menu's save-restore panel (view class `RestoreView`, template "restore_view"): takes
// the token out of a restore link, fetches the restore data over the HTTPS service, turns it
// into a new slot through storage, shows that slot's stars and victories and lets the player
// write it over one of the three save slots or into an empty one. Every failure shows the
// generic error text with a numbered code (ERROR_RESTORE_*).
//
//   restore->show("https://link.example.com/restore?token=abc");
//
// The token is part of the request's address, so the HTTPS service is given a display form
// without it: no log line, error screen or crash report holds the token. The panel keeps the
// id of its current request: a new show cancels the earlier one, and an answer for any other
// id is ignored, so only the latest link's data can be written over a slot. A used slot is
// replaced in one write, its old file kept beside it ("slot_1.replaced-1.tbl"), and the
// written slot carries the sync flag (the cloud copy is replaced too).
// Main loop only: the answer arrives inside the platform services' update.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "all-phone/screens/slots_online.h"
#include "lib/zcore/log.h"
#include "lib/zcore/value.h"
#include "lib/zframe/zui.h"

namespace restore_views {

inline constexpr int ERROR_RESTORE_REQUEST_FAILED = 1;
inline constexpr int ERROR_RESTORE_REQUEST_DATA_EMPTY = 2;
inline constexpr int ERROR_RESTORE_JSON_PARSE_FAILED = 3;
inline constexpr int ERROR_RESTORE_INVALID_LINK = 4;
inline constexpr int ERROR_RESTORE_DATA_STRUCTURE_INVALID = 5;
inline constexpr double REQUEST_TIMEOUT = 30;
// Used when the remote values are missing or unusable.
inline constexpr const char* DEFAULT_TOKEN_PATTERN = ".*/restore%?token=(.*)";

// The panel's logger ("restore_views").
zcore::Logger& logger();

// The token of a restore link by the pattern's first capture; nullopt without one.
std::optional<std::string> extract_token(const std::string& link, const std::string& pattern);
// The token pattern in use: `restore_extract_token_regex`, else the default.
std::string token_pattern();
// Whether the link carries a restore token by that pattern.
bool is_restore_link(const std::string& link);
// The request's address for a token (its one "%s" percent-encoded by the format); a format
// that cannot be used falls back to the default format (restore_url_fmt's local default).
std::string request_url(const std::string& token);
// The same address with the token left out, as logs show it.
std::string display_url();

class RestoreView : public zframe::zui::ZView, public slots_online::RestorePanel {
 public:
  void initialize(const zframe::zui::InitArgs& args) override;

  // Starts a restore from the link: the token, the request, the progress state.
  void show(const std::string& link) override;
  void hide();
  // The answer's data: a new slot and the slot choice, or error 5.
  void refresh(const zcore::Value& restore_data);
  // Logs "showing error code" at error level, or at warning level (`error` false) for a
  // failure that is the network's outcome, and shows the error state.
  void show_error(int code, const std::string& msg, bool error = true);
  // A card's choice: the new slot written into slot `idx` (replacing a used one) with the sync
  // flag, and the panel hidden. False (logged, the panel stays) when it could not be saved.
  bool choose_slot(int idx);

  // The id of the request under way or answered last (0 before the first).
  int current_request() const { return current_rid_; }
  // The slot record the answer built (nil before one).
  const zcore::Value& new_slot() const { return new_slot_; }
  // What the error code label shows ("" before an error).
  std::string error_code_text() const;
  // Called after a choice wrote a slot (the screen refreshes its cards).
  std::function<void(int idx)> on_restored;

 private:
  void on_answer(int rid, int status, const std::optional<std::string>& body);
  void set_shown(const char* id, bool on);

  int current_rid_ = 0;
  zcore::Value new_slot_;
};

// Enters "RestoreView" into the view class registry.
void register_classes();

}  // namespace restore_views
