/*
 * Builds the command table's argument descriptors by pairing a key and its ArgumentType with a
 * reader function. Each reader is an instantiation of required or nullable with a JSON reader as
 * its template argument, which yields a plain function that fits Argument's function-pointer type;
 * required refuses an absent key, while nullable turns an absent or null value into none.
 */
#include "commands/argument_types.hpp"

#include "commands/call_arguments.hpp"
#include "commands/resolution_args.hpp"

namespace quorvel {

namespace {

using tasks_core::JsonValue;
using tasks_core::Result;

// Read is a non-type template parameter, so each instantiation is a separate function with no
// captured state, and its address fits Argument::read.
template <auto Read>
auto required(std::string_view command, const JsonValue& arguments, std::string_view key) {
  return read_required_argument(command, arguments, key, Read);
}

// Like required, but the value is wrapped in std::optional, so nullable_text gives
// optional<string> and nullable_unsigned32 gives optional<uint32_t>.
template <auto Read>
auto nullable(std::string_view command, const JsonValue& arguments, std::string_view key) {
  return read_nullable_argument(command, arguments, key, Read);
}

// T must match the reader's value type, or the conversion of `read` to Argument<T>::read does not
// compile.
template <class T, class F>
Argument<T> make(std::string_view key, ArgumentType type, F read) {
  return Argument<T>{{key, type}, read};
}

}  // namespace

namespace arg {

Argument<std::string> text(std::string_view key) {
  return make<std::string>(key, ArgumentType::Text, required<tasks_core::read_string>);
}

Argument<std::optional<std::string>> nullable_text(std::string_view key) {
  return make<std::optional<std::string>>(key, ArgumentType::NullableText, nullable<tasks_core::read_string>);
}

Argument<bool> boolean(std::string_view key) {
  return make<bool>(key, ArgumentType::Boolean, required<tasks_core::read_bool>);
}

Argument<std::uint64_t> unsigned64(std::string_view key) {
  return make<std::uint64_t>(key, ArgumentType::Unsigned64, required<tasks_core::read_u64>);
}

Argument<std::optional<std::uint32_t>> nullable_unsigned32(std::string_view key) {
  return make<std::optional<std::uint32_t>>(key, ArgumentType::NullableUnsigned32, nullable<tasks_core::read_u32>);
}

Argument<std::vector<std::string>> text_list(std::string_view key) {
  return make<std::vector<std::string>>(key, ArgumentType::TextList, required<tasks_core::read_string_list>);
}

// connect_args, resolution and settings_patch use readers declared in this program's own headers
// rather than tasks_core's.
Argument<quorvel::ConnectArgs> connect_args(std::string_view key) {
  return make<quorvel::ConnectArgs>(key, ArgumentType::ConnectArgs, required<read_connect_args>);
}

Argument<tasks_core::NewTask> new_task(std::string_view key) {
  return make<tasks_core::NewTask>(key, ArgumentType::NewTask, required<tasks_core::read_new_task>);
}

Argument<tasks_core::TaskPatch> task_patch(std::string_view key) {
  return make<tasks_core::TaskPatch>(key, ArgumentType::TaskPatch, required<tasks_core::read_task_patch>);
}

Argument<std::vector<tasks_core::TaskUpdate>> task_updates(std::string_view key) {
  return make<std::vector<tasks_core::TaskUpdate>>(key, ArgumentType::TaskUpdates,
                                                   required<tasks_core::read_task_updates>);
}

Argument<tasks_core::Resolution> resolution(std::string_view key) {
  return make<tasks_core::Resolution>(key, ArgumentType::Resolution, required<read_resolution>);
}

Argument<quorvel::SettingsPatch> settings_patch(std::string_view key) {
  return make<quorvel::SettingsPatch>(key, ArgumentType::SettingsPatch, required<read_settings_patch>);
}

}  // namespace arg

}  // namespace quorvel
