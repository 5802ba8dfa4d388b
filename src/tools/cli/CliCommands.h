// The commands on objects of any type: sdo read and sdo write with a type, an EDS or a file, dump,
// dcf export and dcf import. Each runs on the command's thread on an open port and returns the
// exit code (see CliRunner.h).
//
// Thread rule: blocking functions of the command's thread.
#pragma once

#include "canopen/SdoClient.h"
#include "tools/cli/CliCommandIo.h"

namespace orvane::cli {

int TypedSdoRead(CommandIo& io, SdoClient& sdo);
int TypedSdoWrite(CommandIo& io, SdoClient& sdo);
int DumpNode(CommandIo& io, SdoClient& sdo);
int ExportDcf(CommandIo& io, SdoClient& sdo);
int ImportDcf(CommandIo& io, SdoClient& sdo);

}  // namespace orvane::cli
