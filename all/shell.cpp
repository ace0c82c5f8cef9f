#include "all/shell.h"

#include "all-phone/font_subst.h"
#include "all/i18n.h"
#include "globals.h"
#include "lib/zcore/log.h"

namespace shell {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("main");
  return l;
}

}  // namespace

Main main;

void Main::set_locale(const std::string& locale) {
  i18n::load_locale(locale);
  // Development builds read the substitutions afresh, so a changed table shows at once.
  const font_subst::Table& t = font_subst::table(DEBUG);
  for (const font_subst::Entry& e : font_subst::entries_for(t, locale)) {
    if (font_subst_fn)
      font_subst_fn(e.alias, e.face, e.adj);
    else
      log().debug("font substitution %s -> %s (no font database yet)", e.alias, e.face);
  }
}

void Main::reset() {
  params = zcore::Value::table();
  handler.reset();
  log_output = nullptr;
  profiler_displayed = false;
  draw_stats_displayed = false;
  settings_store = nullptr;
  font_subst_fn = nullptr;
  director_factory = nullptr;
  init_fonts = nullptr;
}

void close_log() {
  if (!main.log_output) return;
  log().error("<< closing >>");
  std::fputs("Closing log file\n", stderr);
  std::fflush(main.log_output);
  zcore::log::set_output(nullptr);
  std::fclose(main.log_output);
  main.log_output = nullptr;
  std::fputs("Bye\n", stderr);
}

}  // namespace shell
