#include "app_context.hpp"

namespace quorvel {

AppConfig app_context() { return AppConfig{kIdentity}; }

}  // namespace quorvel
