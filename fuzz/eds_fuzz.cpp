// Feeds arbitrary bytes to the EDS/DCF reader as a file's text.
//
// Checks: the reader comes back whatever the text's shape; a text yields either a description or
// a fault, never both, and every fault and warning names the file; a description written out as a
// DCF reads back as the same objects, and that DCF written again is the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dictionary/DcfWriter.h"
#include "dictionary/EdsReader.h"

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane::dictionary;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const EdsRead read = ReadEdsText(text, "fuzz.eds");
    Check(read.Ok() == read.fault.empty());
    if (!read.Ok()) {
        Check(read.fault.rfind("fuzz.eds:", 0) == 0);
        return 0;
    }
    for (const std::string& warning : read.warnings) Check(warning.rfind("fuzz.eds:", 0) == 0);
    DcfNode node;
    node.fileName = "fuzz.dcf";
    const DcfText dcf = WriteDcf(*read.description, node);
    const EdsRead again = ReadEdsText(dcf.text, "again.dcf");
    Check(again.Ok());
    Check(again.description->objects == read.description->objects);
    Check(WriteDcf(*again.description, node).text == dcf.text);
    return 0;
}
