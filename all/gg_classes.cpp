// The styled widget classes of the shared code, as templates name them.
#include "all/gg_classes.h"

#include "all/gg_button.h"
#include "all/gg_label.h"
#include "all/gg_panels.h"

namespace gg {

// The order matters: register_like copies the base's entry at the moment of the call, so GGLabel
// has to be entered before the shader label and the two buttons built on it. A base that is not
// found would leave the new entry without inherited arguments or keys.
void register_classes() {
  register_like<GGLabel>("GGLabel", "ZLabel",
                         {"text_key", "text_shadow", "text_shadow_offset", "fit_lines", "fit_step",
                          "fit_size", "vertical_align"},
                         {}, false);
  register_like<GGShaderLabel>("GGShaderLabel", "GGLabel",
                               {"shaders", "shader_args", "shader_margin"}, {}, false);
  std::vector<std::string> label_keys = GGButton::label_keys;
  register_like<GGButton>("GGButton", "ZImageButton", label_keys, {}, false);
  register_like<GGImageButton>(
      "GGImageButton", "GGLabel",
      {"default_image_name", "hover_image_name", "click_image_name", "down_scale"},
      {"default_image_name", "hover_image_name", "click_image_name"}, false);
  register_like<GGToggleButton>("GGToggleButton", "GGLabel",
                                {"true_image_name", "false_image_name", "down_scale"},
                                {"true_image_name", "false_image_name"}, false);
  // A given argument list replaces the base's list instead of adding to it, so size is named again
  // beside the panel's own arguments. Leaving out the last flag keeps the children in the saved
  // tree.
  register_like<GG9View>("GG9View", "ZView", {"slice_rect"}, {"image_name", "size", "slice_rect"});
  register_like<GG9SlicesView>("GG9SlicesView", "ZView", {"slices_prefix", "direction"},
                               {"size", "slices_prefix", "direction"});
  register_like<GGLayout>("GGLayout", "ZView", {"layout", "space"}, {"size", "layout", "space"});
  register_like<GGEllipseText>("GGEllipseText", "ZView", {"text"}, {"size", "text"}, false);
}

}  // namespace gg
