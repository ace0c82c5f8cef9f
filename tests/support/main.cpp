#include <gtest/gtest.h>

#include <dlfcn.h>

#include "lib/zcore/random.h"
#include "tests/support/expected_errors.h"
#if VH_TEST_VIEW_CLASSES
#include "all-phone/view_classes.h"
#endif

// Every test starts from the same random sequence, whatever ran before it, so failures replay
// and a test passes alone, shuffled or in order alike.
class SeedEachTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { zcore::random_seed(12345); }
};

// Mesa's software driver keeps a few small allocations to the end of the process. It is
// loaded and unloaded by the GL library, so by the time the leak check runs its frames have no
// module and cannot be suppressed by name. Holding it loaded keeps its name in the reports,
// where tests/support/lsan.supp suppresses it.
static void pin_gl_drivers() {
#if defined(__SANITIZE_ADDRESS__)
  for (const char* lib : {"swrast_dri.so", "kms_swrast_dri.so", "libGLX_mesa.so.0",
                          "libEGL_mesa.so.0", "libgallium_dri.so"}) {
    std::string path = std::string("/usr/lib/x86_64-linux-gnu/") + lib;
    if (!dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL)) {
      std::string dri = std::string("/usr/lib/x86_64-linux-gnu/dri/") + lib;
      dlopen(dri.c_str(), RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
    }
  }
#endif
}

int main(int argc, char** argv) {
  pin_gl_drivers();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SeedEachTest);
  test_log::install_error_listener();
#if VH_TEST_VIEW_CLASSES
  // The game's widgets: every view class, entered once as the game's start-up does.
  view_classes::register_all();
#endif
  return RUN_ALL_TESTS();
}
