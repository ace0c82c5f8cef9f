// The family's set components: the fields that one script family owns, each component declared
// in that family's header. A new family adds its line here; game modules register their own
// components with register_component instead.
#include "all/components.h"
#include "all/components/kind.h"

void register_family_components() {}
