// The child windows of a port window: their kinds, and one table that says how each is made from
// what the port window hands them.
//
// Thread rule: window thread only.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "app/AppServices.h"
#include "ui/ChildWindows.h"

class QWidget;

namespace orvane {

class PortOwner;

// The child windows of a port window.
enum class ChildWindow {
    About,
    LogSetup,
    SyncInterval,
    Password,
    SdoClient,
    WritePdo,
    DeltaValues,
    WindowLimits,
    EepromValues,
    AdcConfig,
    Calibration,
    NodeConfig,
    NodeOverview,
    PlotChannels,
    Trace,
    Replay,
    // One per node (keyed by the node ID; 0 for a window without a node yet).
    ObjectDictionary,
};

// What a port window hands its child windows; it outlives them.
struct PortChildContext {
    QWidget* parent = nullptr;
    const AppServices* services = nullptr;
    PortOwner* port = nullptr;
    // The interval window's "Apply" (the port window restarts timed SYNC and says when it cannot).
    std::function<void(int seconds)> applySyncInterval;
    // The password window's success.
    std::function<void()> releaseCalibration;
};

struct PortChildEntry {
    ChildWindow kind;
    std::unique_ptr<ChildDialog> (*make)(const PortChildContext& context);
};

// One entry per kind but the keyed ObjectDictionary.
std::span<const PortChildEntry> PortChildTable();
// Registers every entry of the table with children, made from context.
void RegisterPortChildWindows(ChildWindows& children, const PortChildContext& context);

}  // namespace orvane
