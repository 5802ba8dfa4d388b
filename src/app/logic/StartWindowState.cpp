/*
 * Builds the start window's card list and port state from an installed check and the set of open
 * ports; both functions are pure and keep no state between calls.
 */
#include "app/logic/StartWindowState.h"

#include "canserver/CardTable.h"

namespace orvane {

std::vector<std::string> InstalledCardNames(const std::function<bool(int cardIndex)>& isInstalled)
{
    std::vector<std::string> names;
    // Card indexes run from 0 up to, but not including, kNoCard.
    for (int card = 0; card < kNoCard; ++card) {
        if (isInstalled(card)) names.push_back(*CardName(card));
    }
    return names;
}

StartWindowState MakeStartWindowState(const std::optional<std::string>& selectedCard,
                                      const std::set<std::string>& openPorts)
{
    StartWindowState state;
    // With no card, the default state stays: controls disabled, no ports, selection -1.
    if (!selectedCard) return state;
    state.portControlsEnabled = true;
    state.openEnabled = true;
    const int card = CardIndexFromName(*selectedCard);
    for (int number = 0; number < kPortsPerCard; ++number) {
        std::string name = PortName(card, number);
        // Open ports are skipped and the rest keep their order, so with numbers 0 and 3 open,
        // eight names remain and the one for number 1 is selected.
        if (!openPorts.contains(name)) state.ports.push_back(std::move(name));
    }
    state.selected = state.ports.empty() ? -1 : 0;
    return state;
}

}  // namespace orvane
