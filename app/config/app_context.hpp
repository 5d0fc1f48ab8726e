// The application's configuration built into the program: so far its identity.
#pragma once

#include "identity.hpp"

namespace quorvel {

struct AppConfig {
  Identity identity;
};

// The complete configuration. Fixed values: it fails only when memory runs out.
AppConfig app_context();

}  // namespace quorvel
