// Fuzzes the iCalendar reader: whatever reads must write back to text that reads to the same tree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dates.hpp"
#include "fuzz_check.hpp"
#include "ical.hpp"

using namespace tasks_core;

namespace {

// The writer gives a parameter without values a '=' (RFC 5545 wants one), so it reads back holding
// one empty value. That is the one way a read tree and its re-read copy may differ.
void give_every_parameter_a_value(Component& component) {
  for (Property& property : component.properties) {
    for (Param& param : property.params) {
      if (param.values.empty()) param.values.emplace_back();
    }
  }
  for (Component& child : component.components) give_every_parameter_a_value(child);
}

// The value readers that work on single properties; none of them may fail loudly.
void read_values(const Component& component, int& budget) {
  for (const Property& property : component.properties) {
    if (--budget < 0) return;
    const std::string text = unescape_text(property.value);
    std::string without_cr;
    for (char c : text) {
      if (c != '\r') without_cr.push_back(c);
    }
    FUZZ_CHECK(unescape_text(escape_text(text)) == without_cr, "escape_text reads back");
    (void)duration_minutes(property.value);
    (void)parse_date_property(property);
    (void)related_param(property);
    (void)clip_line(property.value);
  }
  (void)categories_of(component);
  (void)find_vtodo(component);
  (void)repeats_from_completion(component);
  for (const Component& child : component.components) read_values(child, budget);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Result<Component> tree = parse_ical(text);
  if (!tree) {
    FUZZ_CHECK(tree.error().kind == CoreError::Kind::Model, "reader errors are model errors");
    return 0;
  }

  const std::string written = write_ical(*tree);
  Result<Component> again = parse_ical(written);
  FUZZ_CHECK(again.ok(), "written text reads again");
  give_every_parameter_a_value(*tree);
  FUZZ_CHECK(*again == *tree, "written text reads to the same tree");
  FUZZ_CHECK(write_ical(*again) == written, "writing is stable");

  int budget = 256;
  read_values(*tree, budget);
  return 0;
}
