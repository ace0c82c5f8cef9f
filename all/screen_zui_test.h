// The toolkit's test screen, shown with the start-up option `-screen zui_test`.
#pragma once

namespace screen_zui_test {

// Registers the module "screen_zui_test" with the director.
void register_screen();

}  // namespace screen_zui_test
