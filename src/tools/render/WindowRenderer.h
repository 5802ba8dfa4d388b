// The window renderer (orvane-render-windows): opens a simulated port and every window, and saves
// each as a PNG, so that the windows can be looked at without a display.
//
// Thread rule: window thread only; runs its own short event-loop waits (a tool, not part of the
// interactive program).
#pragma once

#include <QString>

namespace orvane {

// Writes start-window.png, port-window.png, the child windows and the opened menus into folder.
// False when a window could not be saved or the simulated port did not come up.
bool RenderWindows(const QString& folder);

}  // namespace orvane
