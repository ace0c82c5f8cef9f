// The one list of view classes: every widget family's classes, entered into the view class
// registry in one call, so that one place knows every class a view template may name. The game
// calls it once at start-up beside the screen list; the tools and the test programs call it
// where they start. Nothing registers a view class by itself or on first use.
#pragma once

namespace view_classes {

// Enters every family's classes, bases before the classes built on them (a class takes its
// base's initializer arguments and keys as they stand when it is entered). Calling it again
// enters the same classes again.
void register_all();

}  // namespace view_classes
