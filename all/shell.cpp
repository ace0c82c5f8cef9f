/*
 * Holds the shared shell object and acts on its state. A locale switch loads the translations,
 * then feeds font substitutions to the installed hook; closing the log clears the file pointer, so
 * a second call does nothing.
 */
#include "all/shell.h"

#include "all/i18n.h"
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
  if (!font_substs) return;
  // Takes the substitutions while no font hook is set; they are not kept for a hook set later.
  const FontSubstFn only_logged = [](const std::string& alias, const std::string& face,
                                     const zcore::Value&) {
    log().debug("font substitution %s -> %s (no font database yet)", alias, face);
  };
  font_substs(locale, font_subst_fn ? font_subst_fn : only_logged);
}

void Main::reset() {
  params = zcore::Value::table();
  handler.reset();
  log_output = nullptr;
  profiler_displayed = false;
  draw_stats_displayed = false;
  settings_store = nullptr;
  font_subst_fn = nullptr;
  font_substs = nullptr;
  director_factory = nullptr;
  init_fonts = nullptr;
}

void close_log() {
  if (!main.log_output) return;
  log().error("<< closing >>");
  std::fputs("Closing log file\n", stderr);
  std::fflush(main.log_output);
  // Detached before fclose, so a later log line cannot reach a closed file.
  zcore::log::set_output(nullptr);
  std::fclose(main.log_output);
  main.log_output = nullptr;
  std::fputs("Bye\n", stderr);
}

}  // namespace shell
