// What one command says and returns: lines on standard output (unless --json), faults and warnings
// on standard error and in the JSON document, and the document itself at the end.
//
// Thread rule: used by the command's thread alone.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/cli/CliArguments.h"
#include "tools/cli/CliRunner.h"

namespace orvane::cli {

using Json = nlohmann::ordered_json;

struct CommandIo {
    const Request& request;
    const Environment& env;
    Json json = Json::object();

    // A fault for the user: on standard error, and in the JSON document. Returns false.
    bool Fault(const std::string& text);
    // Something the user should know that fails nothing.
    void Warn(const std::string& text);
    // A result line on standard output (not with --json).
    void Say(const std::string& line);
    // Prints the document (with --json) and returns code.
    int Finish(int code);

private:
    void Tell(const char* list, const std::string& text);
};

// Strings in the document are valid UTF-8 already (VisibleText); whatever else slipped in is
// replaced rather than thrown at the reader.
std::string DumpJson(const Json& json);

// A node's abort of a transfer in the document: "<key>Code" ("0x06020000") and "<key>Meaning".
void PutAbort(Json& json, const std::string& key, std::uint32_t code);

}  // namespace orvane::cli
