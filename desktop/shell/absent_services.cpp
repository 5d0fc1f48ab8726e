#include "absent_services.hpp"

namespace quorvel {
namespace {

tasks_core::CoreError absent(const char* what) {
  return tasks_core::CoreError::internal(std::string(what) + " is not available in this build");
}

}  // namespace

tasks_core::Status AbsentServices::register_shortcut(const Accelerator&) { return absent("the global shortcut"); }
tasks_core::Status AbsentServices::unregister_all() { return {}; }
tasks_core::Status AbsentServices::build(const TrayModel&) { return absent("the tray icon"); }

}  // namespace quorvel
