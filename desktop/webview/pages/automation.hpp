// The test-only automation mode: lets a WebDriver (WebKitWebDriver) drive the main window's view of the running program.
#pragma once

#include <functional>
#include <string>

#include <webkit2/webkit2.h>

namespace quorvel {

// The environment variable that turns the mode on, and the one value that does.
inline constexpr const char* kAutomationVariable = "QUORVEL_AUTOMATION";
inline constexpr const char* kAutomationOn = "1";

// What an automation session is told about the program.
struct AutomationInfo {
  std::string name;
  std::string version;  // "MAJOR.MINOR.MICRO"
};

// The view a WebDriver's browsing context is: the main window's, made controlled by automation.
using AutomationView = std::function<WebKitWebView*()>;

// Allows automation on the context: every automation session a driver starts is given the
// program's name and version, and a new browsing context it asks for is answered with the view
// `view` gives (null when there is none yet, which the driver reports as a failed request).
// Main thread only; the callback must stay callable as long as the context lives.
void allow_automation(WebKitWebContext* context, const AutomationInfo& info, AutomationView view);

}  // namespace quorvel
