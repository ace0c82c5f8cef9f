// The styled widgets' gallery, shown with the start-up option `-screen widget_gallery`.
#pragma once

namespace screen_widget_gallery {

// Registers the module "screen_widget_gallery" with the director.
void register_screen();

}  // namespace screen_widget_gallery
