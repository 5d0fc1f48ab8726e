// Entry of the web view tests: GoogleTest, then GTK on the private display the test runner provides.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
  if (!listing && !gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run these tests through scripts/with-display.sh\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
