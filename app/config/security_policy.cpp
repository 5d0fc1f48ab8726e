#include "security_policy.hpp"

namespace quorvel {

std::string security_policy(std::string_view base, std::string_view inline_script_hash) {
  std::string policy(base);
  if (inline_script_hash.empty()) return policy;
  // Once script-src exists default-src no longer covers scripts, so it must name 'self' itself.
  policy += "; script-src 'self' '";
  policy += inline_script_hash;
  policy += "'";
  return policy;
}

}  // namespace quorvel
