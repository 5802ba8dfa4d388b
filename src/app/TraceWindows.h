// The Trace windows of the program: a port's (one per port window, in its child windows) and those
// of trace files opened on their own, from the start window or from any Trace window.
//
// Thread rule: window thread only.
#pragma once

#include <memory>

#include "app/AppServices.h"
#include "ui/ChildDialog.h"

class QWidget;

namespace orvane {

class PortConnection;

// The Trace window of a port: "Trace - <interface name>" over the port's trace, which outlives it.
std::unique_ptr<ChildDialog> MakePortTraceWindow(QWidget* parent, const AppServices& services,
                                                 PortConnection& port);
// Asks for a trace file ("Open Trace File") and shows it in a Trace window of its own, read on a
// worker; the window ends when it is closed, or with owner. services outlives the window.
void OpenTraceFileWindow(QWidget* owner, const AppServices& services);

}  // namespace orvane
