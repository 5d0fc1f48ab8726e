// Entry of the web view tests: GoogleTest, then GTK on the private display the test runner provides.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests) && !gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run these tests through scripts/with-display.sh\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
