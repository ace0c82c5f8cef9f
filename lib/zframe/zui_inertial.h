// zframe::zui::ZInertialView: a view that can be dragged and glides on after it is let go
// (horizontal and vertical sliders of the map, the gem store and the challenge editor). Its
// `drag_limits` bound the glide as they bound the drag; see ZMDragInertia.
#pragma once

#include "lib/zframe/zui.h"
#include "lib/zframe/zui_mixins.h"

namespace zframe::zui {

class ZInertialView : public ZMDragInertia<ZView> {};

}  // namespace zframe::zui
