// Fuzzes the iCalendar reader: whatever reads must write back to text that reads to the same tree.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "dates/dates.hpp"
#include "fuzz_check.hpp"
#include "ical/ical.hpp"
#include "json/json_strict.hpp"
#include "model/events.hpp"
#include "model/model_json.hpp"
#include "model/task.hpp"
#include "reminders/due_reminders.hpp"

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
  Result<Task> task = task_from_entry("/cal/tasks/a.ics", "/cal/tasks/", text, false);
  if (!tree) {
    FUZZ_CHECK(tree.error().kind == CoreError::Kind::Model, "reader errors are model errors");
    FUZZ_CHECK(!task.ok(), "no task from text the reader refuses");
    return 0;
  }
  FUZZ_CHECK(task.ok() == find_vtodo(*tree).has_value(), "a task exactly when there is a VTODO");
  if (task) {
    (void)to_json_text(task_to_json(*task));
    for (const Reminder& reminder : task->reminders) (void)reminder_fire_time(reminder, *task);
    (void)reminder_notification(*task, {}, Instant{1714550400, 0});
  }

  // Events of all time; each reads back from its JSON form.
  for (const CalEvent& event : events_from_objects(*tree, "/cal/work/b.ics", "/cal/work/", std::string("#3366ff"),
                                                   Instant{std::numeric_limits<std::int64_t>::min(), 0},
                                                   Instant{std::numeric_limits<std::int64_t>::max(), 0})) {
    Result<CalEvent> back = cal_event_from_json(cal_event_to_json(event));
    FUZZ_CHECK(back.ok() && *back == event, "an event reads back from its JSON");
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
