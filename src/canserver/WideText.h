// Conversion between the servers' wide texts and the program's UTF-8 texts.
#pragma once

#include <string>

namespace orvane {

std::string NarrowText(const std::wstring& wide);
std::wstring WideText(const std::string& utf8);

}  // namespace orvane
