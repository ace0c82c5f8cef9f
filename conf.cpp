#include "conf.h"

namespace conf {

Config configure() {
  return Config{};
}

}  // namespace conf
