// What the "Interface selection" window shows for a card choice and the set of open ports.
//
// Rules: with no card selected the "Port:" label, the port combo and "Open Port..." are disabled
// and the combo is empty. Otherwise the combo lists PortName(card, 0..9) minus the open ports, in
// that order, the first entry selected (none when the list is empty), and "Open Port..." is
// enabled even when the list is empty (pressing it then reports an invalid port).
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane {

inline constexpr int kPortsPerCard = 10;

struct StartWindowState {
    bool portControlsEnabled = false;  // "Port:" label and port combo
    bool openEnabled = false;          // "Open Port..."
    std::vector<std::string> ports;    // port combo entries
    int selected = -1;                 // selected entry, -1 for none
};

// The card combo entries: CardName(i) for every card index whose family is installed, i.e. bound to
// a server, even one that cannot run on this machine (opening a port then says why).
std::vector<std::string> InstalledCardNames(const std::function<bool(int cardIndex)>& isInstalled);

// selectedCard is the card combo text, nothing when no card is selected.
StartWindowState MakeStartWindowState(const std::optional<std::string>& selectedCard,
                                      const std::set<std::string>& openPorts);

}  // namespace orvane
