// Start-up lives in the libraries; this only hands over to it.
#include <string>
#include <vector>

#include "app/main_app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return app::run(args, argc > 0 ? argv[0] : nullptr);
}
