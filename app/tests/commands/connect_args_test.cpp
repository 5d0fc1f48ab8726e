/*
 * Checks how the connect command reads its JSON arguments. The form's values arrive inside one
 * "args" object and are kept exactly as typed. Each malformed input is refused with an Invalid
 * error whose text is compared word for word. The first argument of read_connect_call says whether
 * the application state is available; when it is false, even well-formed arguments are refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/call_arguments.hpp"
#include "commands/connect_args.hpp"

using namespace quorvel;

// Surrounding spaces in the URL and password survive, so no trimming happens here. Unknown keys,
// nested ones included, are passed over. acceptInvalidCerts is false unless it is given.
TEST(ConnectArgsTest, ReadsTheFormsArgument) {
  auto read = read_connect_call(
      true, R"({"args":{"serverUrl":" dav.example ","username":"alice","password":" pw ","foo":[1,{"a":1}]}})");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->server_url, " dav.example ");
  EXPECT_EQ(read->username, "alice");
  EXPECT_EQ(read->password, " pw ");
  EXPECT_FALSE(read->accept_invalid_certs);

  // Another argument beside "args", and a different key order inside it, do not change what is
  // read.
  read = read_connect_call(
      true, R"({"other":1,"args":{"acceptInvalidCerts":true,"serverUrl":"s","username":"u","password":"p"}})");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_TRUE(read->accept_invalid_certs);
}

TEST(ConnectArgsTest, RefusesWhatTheBridgeCannotRead) {
  struct Case {
    const char* arguments;
    const char* message;
  };
  // Problems inside an argument are reported as "Invalid argument" naming that argument. Text that
  // cannot be parsed as a whole is reported as "Invalid arguments". Duplicate keys are refused
  // even inside an argument that connect otherwise ignores. A top-level array counts as missing
  // "args", the same as an empty object.
  const Case cases[] = {
      {R"({"args":{"serverUrl":"x","username":"u","password":"p","acceptInvalidCerts":null}})",
       "Invalid argument \"args\" for command connect: invalid type: null, expected a boolean for key "
       "`acceptInvalidCerts`"},
      {R"({"args":{"serverUrl":"x","username":"u","username":"v","password":"p"}})",
       "Invalid argument \"args\" for command connect: duplicate field `username`"},
      {R"({"args":{"serverUrl":"x","password":"p"}})",
       "Invalid argument \"args\" for command connect: missing field `username`"},
      {R"({"args":{"serverUrl":"x","username":7,"password":"p"}})",
       "Invalid argument \"args\" for command connect: invalid type: integer `7`, expected a string for key "
       "`username`"},
      {R"({"args":{"serverUrl":"x","username":"u","password":1234}})",
       "Invalid argument \"args\" for command connect: invalid type: integer, expected a string for key `password`"},
      {R"({"args":null})",
       "Invalid argument \"args\" for command connect: invalid type: null, expected an object with serverUrl, username "
       "and password"},
      {R"({"args":{"serverUrl":"x","username":"u","password":"p"},"args":{}})",
       "Invalid argument \"args\" for command connect: duplicate field `args`"},
      {R"({"args":{"serverUrl":"x","username":"u","password":"p",}})",
       "Invalid argument \"args\" for command connect: key must be a string at line 1 column 56"},
      {R"({"args":{"serverUrl":"x","username":"u","password":"p"} "more":1})",
       "Invalid arguments for command connect: expected `,` or `}` at line 1 column 62"},
      {R"({"other":{"a":1,"a":2},"args":{"serverUrl":"x","username":"u","password":"p"}})",
       "Invalid argument \"other\" for command connect: duplicate field `a`"},
      {R"({})", "Command connect is missing the required argument \"args\""},
      {R"([])", "Command connect is missing the required argument \"args\""},
      {"", "Invalid arguments for command connect: EOF while parsing a value at line 1 column 0"},
  };
  // Every refusal has the Invalid kind, so callers can tell it apart from other failures by kind
  // alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    auto read = read_connect_call(true, c.arguments);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, tasks_core::CoreError::Kind::Invalid);
    EXPECT_EQ(read.error().text, c.message);
  }
  // The password never shows in a refusal, whatever else is wrong.
  auto read = read_connect_call(true, R"({"args":{"serverUrl":1,"username":"u","password":"hunter2"}})");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().text.find("hunter2"), std::string::npos);

  read = read_connect_call(false, R"({"args":{"serverUrl":"x","username":"u","password":"p"}})");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().text, "Command connect cannot run: the application state is not available");
}
