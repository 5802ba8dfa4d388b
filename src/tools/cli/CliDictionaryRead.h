// Reading the entries of a device description from a node, for dump and dcf export: every
// readable entry (CiA 306's "refuse read on scan" flag honoured), one after the other with progress
// on standard error. A node that does not answer ends the read: the entries after it would each
// wait out a time-out.
//
// Thread rule: blocks the command's thread.
#pragma once

#include <string>
#include <vector>

#include "canopen/DictionaryReadout.h"
#include "canopen/SdoClient.h"
#include "dictionary/DeviceDescription.h"
#include "tools/cli/CliCommandIo.h"

namespace orvane::cli {

struct DictionaryRead {
    std::vector<EntryKey> keys;          // what was to be read
    std::vector<EntryReading> readings;  // in the order of keys; fewer when the read ended early
    std::string stopReason;              // why it ended early
};

DictionaryRead ReadDictionary(CommandIo& io, SdoClient& sdo,
                              const dictionary::DeviceDescription& description);

}  // namespace orvane::cli
