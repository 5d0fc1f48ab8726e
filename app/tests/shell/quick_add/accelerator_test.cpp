/*
 * Checks that parse_accelerator reads a plus-joined list of modifiers and one key, ignoring case
 * and surrounding whitespace, and refuses anything else with a non-empty error text. It then
 * checks that gtk_accelerator and portal_trigger write the parsed value with the modifiers in one
 * fixed order, whatever order they were typed in.
 */
#include "shell/quick_add/accelerator.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

// These are the bits the tests expect in the parsed modifiers field, one bit per modifier, so
// "Super+Alt+N" must give 8 | 2 = 10.
constexpr std::uint8_t kCtrl = 1, kAlt = 2, kShift = 4, kSuper = 8;

struct Accepted {
  std::string text;
  std::uint8_t modifiers;
  std::string key;
  std::string kept;  // the text the accelerator keeps
};

TEST(AcceleratorTest, ReadsModifiersAndAKey) {
  // The key comes back in a canonical case ("k" becomes "K", "f24" becomes "F24", "space" becomes
  // "Space"). The kept text keeps the typed case and only loses its outer whitespace, as in "
  // ctrl+alt+7\t".
  const Accepted cases[] = {
      {"Super+Alt+N", kSuper | kAlt, "N", "Super+Alt+N"},
      {"Ctrl+Alt+Shift+Super+Space", kCtrl | kAlt | kShift | kSuper, "Space", "Ctrl+Alt+Shift+Super+Space"},
      {"Ctrl+Shift+k", kCtrl | kShift, "K", "Ctrl+Shift+k"},
      {"  ctrl+alt+7\t", kCtrl | kAlt, "7", "ctrl+alt+7"},
      {"Alt+F1", kAlt, "F1", "Alt+F1"},
      {"Alt+f24", kAlt, "F24", "Alt+f24"},
      {"Shift+F10", kShift, "F10", "Shift+F10"},
      {"Super+space", kSuper, "Space", "Super+space"},
      {"Q", 0, "Q", "Q"},
  };
  for (const Accepted& c : cases) {
    auto read = parse_accelerator(c.text);
    ASSERT_TRUE(read.ok()) << c.text << ": " << read.error().text;
    EXPECT_EQ(read->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(read->key, c.key) << c.text;
    EXPECT_EQ(read->text, c.kept) << c.text;
  }
}

TEST(AcceleratorTest, RefusesWhatItCannotRead) {
  // Each of these must fail: blank text, unknown names, an empty part beside a plus, inner spaces,
  // a repeated modifier, F-keys outside 1 to 24 or with a leading zero, two keys, non-ASCII keys,
  // and modifiers with no key.
  const std::string refused[] = {
      "",       "   ",     "Ctrl+Nope", "Ctrl+",   "+N",       "Ctrl++N", "Ctrl+Ctrl+N", "Hyper+N", "Ctrl + N",
      "Alt+F0", "Alt+F25", "Alt+F01",   "Alt+Tab", "Ctrl+N+M", "Ctrl+é",  "Super+Alt+",  "Win+N",   "Ctrl+Alt",
  };
  for (const std::string& text : refused) {
    auto read = parse_accelerator(text);
    ASSERT_FALSE(read.ok()) << text;
    EXPECT_FALSE(read.error().text.empty()) << text;
  }
}

TEST(AcceleratorTest, WritesGtkSyntaxForKeyGrabbingAndTriggersForTheDesktopPortal) {
  struct Case {
    std::string text;
    std::string gtk;
    std::string portal;
  };
  const Case cases[] = {
      {"Super+Alt+N", "<Alt><Super>n", "ALT+LOGO+n"},
      {"Ctrl+Alt+Shift+Super+K", "<Control><Alt><Shift><Super>k", "CTRL+ALT+SHIFT+LOGO+k"},
      {"Super+Shift+Alt+Ctrl+k", "<Control><Alt><Shift><Super>k", "CTRL+ALT+SHIFT+LOGO+k"},
      {"Ctrl+7", "<Control>7", "CTRL+7"},
      {"Alt+f24", "<Alt>F24", "ALT+F24"},
      {"Shift+F1", "<Shift>F1", "SHIFT+F1"},
      {"Super+Space", "<Super>space", "LOGO+space"},
      {"Q", "q", "q"},
  };
  for (const Case& c : cases) {
    auto read = parse_accelerator(c.text);
    ASSERT_TRUE(read.ok()) << c.text;
    EXPECT_EQ(gtk_accelerator(*read), c.gtk) << c.text;
    EXPECT_EQ(portal_trigger(*read), c.portal) << c.text;
  }
}

}  // namespace
}  // namespace quorvel
