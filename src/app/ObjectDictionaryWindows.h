// The "Object Dictionary" windows of a port window: one per node, keyed by the node ID.
//
// Thread rule: window thread only.
#pragma once

#include "app/PortChildWindows.h"

namespace orvane {

// Registers the keyed kind ChildWindow::ObjectDictionary with children, made from context; both
// outlive the windows.
void RegisterObjectDictionaryWindows(ChildWindows& children, const PortChildContext& context);

}  // namespace orvane
