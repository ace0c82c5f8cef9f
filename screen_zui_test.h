// The toolkit's test screen: a window built from the test template of the tests' data
// (nested and clipped views, a rotated image, an animation, labels in three scripts and image
// buttons in their normal, hover and pressed looks). Reached with the start-up option
// `-screen zui_test`, as the headless driver does to look at the toolkit's drawing.
#pragma once

namespace screen_zui_test {

// Enters the screen module "screen_zui_test" in the director's registry.
void register_screen();

}  // namespace screen_zui_test
