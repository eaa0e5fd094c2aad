/*
 * Puts a value into a text at its first "%s", or after a space at the end.
 */
#include "app/appstrings.h"

std::string SubstitutePath(const std::string& text, const std::string& value) {
  const size_t at = text.find("%s");
  if (at == std::string::npos) return text + " " + value;
  return text.substr(0, at) + value + text.substr(at + 2);
}
