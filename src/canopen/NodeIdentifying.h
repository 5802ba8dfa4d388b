// Whether a port identifies its nodes in the background (see NodeIdentifier), and with which folder
// of EDS files.
//
// Thread rule: a plain value.
#pragma once

#include <string>

namespace orvane {

struct NodeIdentifying {
    bool on = false;
    std::string edsFolder;  // empty: none
};

}  // namespace orvane
