/*
 * Faults and warnings both pass through Tell, which makes the text visible once and puts that same
 * text on standard error, after the tool's prefix, and into the named list of the JSON document.
 * Say prints only without --json. Finish sets "ok" and prints the document, so it is the command's
 * last call.
 */
#include "tools/cli/CliCommandIo.h"

#include <cstdio>

#include "base/VisibleText.h"
#include "protocol/SdoAbortCode.h"

namespace orvane::cli {

bool CommandIo::Fault(const std::string& text)
{
    Tell("errors", text);
    return false;
}

void CommandIo::Warn(const std::string& text)
{
    Tell("warnings", text);
}

void CommandIo::Tell(const char* list, const std::string& text)
{
    const std::string shown = VisibleText(text);
    env.err << "orvane-cli: " << shown << "\n";
    json[list].push_back(shown);
}

void CommandIo::Say(const std::string& line)
{
    if (!request.json) env.out << VisibleText(line) << "\n";
}

int CommandIo::Finish(int code)
{
    if (request.json) {
        json["ok"] = code == kSuccess;
        env.out << DumpJson(json) << "\n";
    }
    return code;
}

std::string DumpJson(const Json& json)
{
    return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

void PutAbort(Json& json, const std::string& key, std::uint32_t code)
{
    char text[16];
    // "0x" plus the eight hex digits that %08X gives for a 32-bit code, and the terminator, fit in
    // 16 bytes.
    std::snprintf(text, sizeof text, "0x%08X", code);
    json[key + "Code"] = text;
    json[key + "Meaning"] = std::string(SdoAbortMeaning(code));
}

}  // namespace orvane::cli
