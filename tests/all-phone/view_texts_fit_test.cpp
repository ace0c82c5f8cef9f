// Every label of every view template, with every text it shows, in every locale table: each
// fits its box at the size the label settles on (a text that would run out of its box shrinks,
// or wraps where the box holds lines). A failure names the view, the label's key (or its
// text) and the locale.
#include <gtest/gtest.h>

#include <fmt/printf.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/screen_utils.h"
#include "lib/zcore/data_reader.h"
#include "lib/zframe/zui_expr.h"
#include "platform/filesystem.h"
#include "tests/all/gg_test_support.h"

namespace {

namespace fs = std::filesystem;
using zcore::Value;

const std::string kViews = std::string(VH_SOURCE_DIR) + "/vh2-phone/data/zui_templates";
const std::string kHudData = std::string(VH_SOURCE_DIR) + "/vh2-phone/data/game_gui_data.tbl";

// The classes that draw a text in a box of their own.
const std::set<std::string> kLabelClasses = {"GGLabel", "GGShaderLabel", "GGImageButton",
                                             "GGToggleButton"};

// A label as the template declares it: its box and what sets its text's size.
struct LabelNode {
  std::string view, where, key, text;
  Value node;
};

Value point(double x, double y) {
  return Value::map({{"x", x}, {"y", y}});
}

// Every label of an evaluated view tree that shows a text in a box it declares (`text_size`,
// else `size`); a button whose box is its picture is measured with its picture elsewhere.
void collect(const Value& node, const std::string& view, const std::string& path,
             std::vector<LabelNode>& out) {
  if (!node.is_table()) return;
  const std::string klass = node["class"].string_or("");
  const std::string id = node["id"].string_or("");
  const std::string here = id.empty() ? path : path + "/" + id;
  if (kLabelClasses.count(klass)) {
    const Value& box = node["text_size"].is_table() ? node["text_size"] : node["size"];
    const std::string text = node["text"].string_or("");
    const std::string key = node["text_key"].string_or("");
    if (box.is_table() && (!text.empty() || !key.empty()))
      out.push_back({view, here, key, text, node});
  }
  const Value& children = node["children"];
  if (children.is_table())
    children.as_table()->for_each(
        [&](const Value&, const Value& c) { collect(c, view, here, out); });
}

// The contexts a template is built with: the layout every screen gets, and for a notification
// page each record of the HUD's data that opens it.
std::vector<Value> contexts_of(const std::string& name, const Value& hud_data) {
  const Value layout = screen_utils::layout_context(320 * 16.0 / 9, 320, {0, 0, 0, 0}, 1);
  const std::string page = "game_gui_noti_";
  if (name.rfind(page, 0) != 0) return {layout};
  std::vector<Value> out;
  const Value& notes = hud_data["notifications"];
  if (notes.is_table())
    notes.as_table()->for_each([&](const Value& id, const Value& rec) {
      if (!rec.is_table() || page + rec["template"].string_or("") != name) return;
      Value ctx = zcore::deep_copy(rec);
      layout.as_table()->for_each([&](const Value& k, const Value& v) { ctx.set(k, v); });
      ctx.set("id", id);
      out.push_back(ctx);
    });
  return out;
}

class ViewTexts : public gg_test::Widgets {};

TEST_F(ViewTexts, EveryLabelOfEveryViewFitsItsBoxInEveryLocale) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(kViews))
    if (e.path().extension() == ".tbl") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 50u);
  const std::optional<Value> hud_data = zcore::read_data_file(kHudData);
  ASSERT_TRUE(hud_data);

  int measured = 0;
  std::vector<std::string> overflows, unevaluated;
  for (std::string_view loc : i18n::supported_locales) {
    const std::string locale(loc);
    use_locale(locale);
    for (const fs::path& f : files) {
      const std::string name = f.stem().string();
      const std::optional<std::string> source = platform::fs::read_real(f.string());
      ASSERT_TRUE(source) << name;
      std::vector<LabelNode> labels;
      for (const Value& ctx : contexts_of(name, *hud_data)) {
        try {
          auto program = zframe::zui_expr::compile(*source, name);
          zframe::zui_expr::Env env{ctx, [](const std::string& k) { return i18n::_(k); }};
          collect(zframe::zui_expr::run(program, env).value, name, name, labels);
        } catch (const zframe::zui_expr::TemplateError& e) {
          if (locale == "en") unevaluated.push_back(name + ": " + e.what());
        }
      }
      for (const LabelNode& l : labels) {
        const Value& n = l.node;
        const Value& box = n["text_size"].is_table() ? n["text_size"] : n["size"];
        const double bw = box["x"].number_or(0), bh = box["y"].number_or(0);
        if (bw <= 0 || bh <= 0) continue;
        Value probe = Value::map({{"class", "GGLabel"}, {"size", point(bw, bh)}});
        for (const char* k : {"font_name", "font_size", "fit_lines", "fit_size", "fit_step",
                              "line_height", "text_align", "vertical_align"})
          if (!n[k].is_nil()) probe.set(k, n[k]);
        probe.set("text", l.key.empty() ? l.text : i18n::_(l.key));
        auto label = zframe::zui::build_as<gg::GGLabel>(probe);
        ASSERT_TRUE(label) << l.where;
        label->load_font();
        label->fit_text();
        const auto wrap = label->get_wrap_lines();
        const double fh = label->get_font_height();
        const double height = fh + (wrap.count - 1) * fh * label->line_height;
        const bool lines_ok =
            !label->fit_lines || wrap.count <= *label->fit_lines || *label->fit_lines > 1;
        const bool fits =
            wrap.width <= bw + 0.5 && lines_ok && (wrap.count <= 1 || height <= bh + fh * 0.25);
        ++measured;
        if (!fits)
          overflows.push_back(fmt::sprintf(
              "%s: view %s, key %s, locale %s: %d line(s) %.1f x %.1f in a %.0f x %.0f box",
              l.where, l.view, l.key.empty() ? "\"" + l.text + "\"" : l.key, locale, wrap.count,
              wrap.width, height, bw, bh));
      }
    }
  }
  EXPECT_GT(measured, 1000) << "the labels measured";
  for (const std::string& u : unevaluated) ADD_FAILURE() << "not evaluated: " << u;
  for (const std::string& o : overflows) ADD_FAILURE() << o;
}

}  // namespace
