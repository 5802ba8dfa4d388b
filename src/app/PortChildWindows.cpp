/*
 * Maps each child-window kind of a port window to a factory that builds its dialog from a
 * PortChildContext, and registers those factories with a ChildWindows collection. The table holds
 * plain function pointers, so it can be constexpr. A closure over the context is made only at
 * registration. Registration captures the context by reference, so it must outlive the registered
 * children; PortWindow keeps it as a member for that reason. ObjectDictionary windows are keyed
 * per node and are registered separately, after the table.
 */
#include "app/PortChildWindows.h"

#include <array>

#include "app/AboutDialog.h"
#include "app/LogSetupDialog.h"
#include "app/ObjectDictionaryWindows.h"
#include "app/PasswordDialog.h"
#include "app/TraceWindows.h"
#include "app/logic/PortOwner.h"
#include "windows/canopen/NodeOverviewDialog.h"
#include "windows/canopen/SdoClientDialog.h"
#include "windows/canopen/SyncIntervalDialog.h"
#include "windows/canopen/WritePdoDialog.h"
#include "windows/tova/AdcConfigDialog.h"
#include "windows/tova/CalibrationDialog.h"
#include "windows/tova/DeltaValuesDialog.h"
#include "windows/tova/EepromValuesDialog.h"
#include "windows/tova/NodeConfigDialog.h"
#include "windows/tova/PlotChannelsDialog.h"
#include "windows/tova/WindowLimitsDialog.h"
#include "windows/trace/ReplayDialog.h"

namespace orvane {

namespace {

using Context = PortChildContext;

// The windows that work on the port's session and ask through boxes only.
template <class Dialog>
std::unique_ptr<ChildDialog> SessionWindow(const Context& c)
{
    // Dereferences services->prompter and uses port, so both pointers in the context must be set
    // before any of these windows is opened.
    return std::make_unique<Dialog>(c.parent, c.port->Session(), *c.services->prompter);
}

// The session windows that choose files as well.
template <class Dialog>
std::unique_ptr<ChildDialog> SessionFileWindow(const Context& c)
{
    return std::make_unique<Dialog>(c.parent, c.port->Session(), *c.services->prompter,
                                    *c.services->fileDialogs);
}

// The only window built from the parent alone, with no port or services.
std::unique_ptr<ChildDialog> MakeAbout(const Context& c)
{
    return std::make_unique<AboutDialog>(c.parent);
}

std::unique_ptr<ChildDialog> MakeLogSetup(const Context& c)
{
    // Works on the port's log rather than its session.
    return std::make_unique<LogSetupDialog>(c.parent, c.port->Log(), *c.services->fileDialogs,
                                            *c.services->prompter);
}

std::unique_ptr<ChildDialog> MakeSyncInterval(const Context& c)
{
    // The lambda copies the port pointer rather than holding c, and reads the interval each time
    // it is called, so the dialog sees the current value. Apply goes to the port window's
    // applySyncInterval.
    return std::make_unique<SyncIntervalDialog>(
        c.parent, *c.services->prompter, [port = c.port] { return port->Sync().SyncIntervalSeconds(); },
        c.applySyncInterval);
}

std::unique_ptr<ChildDialog> MakePassword(const Context& c)
{
    // On success the dialog runs releaseCalibration, which PortWindow uses to release expert
    // access and update the calibration entry.
    return std::make_unique<PasswordDialog>(c.parent, c.services->passwordSha256, *c.services->prompter,
                                            c.releaseCalibration);
}

std::unique_ptr<ChildDialog> MakeNodeOverview(const Context& c)
{
    return std::make_unique<NodeOverviewDialog>(c.parent, c.port->Connection().Monitor());
}

std::unique_ptr<ChildDialog> MakeTrace(const Context& c)
{
    // Built through MakePortTraceWindow rather than make_unique, from the services and the port's
    // connection.
    return MakePortTraceWindow(c.parent, *c.services, c.port->Connection());
}

std::unique_ptr<ChildDialog> MakeReplay(const Context& c)
{
    return std::make_unique<ReplayDialog>(c.parent, c.port->Connection(), *c.services->fileDialogs,
                                          *c.services->prompter);
}

// One entry for each kind before ObjectDictionary. With fewer initialisers than the array size,
// the trailing entries would be value-initialised with kind About and a null make.
constexpr std::array<PortChildEntry, 16> kTable = {{
    {ChildWindow::About, MakeAbout},
    {ChildWindow::LogSetup, MakeLogSetup},
    {ChildWindow::SyncInterval, MakeSyncInterval},
    {ChildWindow::Password, MakePassword},
    {ChildWindow::SdoClient, SessionWindow<SdoClientDialog>},
    {ChildWindow::WritePdo, SessionWindow<WritePdoDialog>},
    {ChildWindow::DeltaValues, SessionWindow<DeltaValuesDialog>},
    {ChildWindow::WindowLimits, SessionWindow<WindowLimitsDialog>},
    {ChildWindow::EepromValues, SessionWindow<EepromValuesDialog>},
    {ChildWindow::AdcConfig, SessionWindow<AdcConfigDialog>},
    {ChildWindow::Calibration, SessionFileWindow<CalibrationDialog>},
    {ChildWindow::NodeConfig, SessionFileWindow<NodeConfigDialog>},
    {ChildWindow::NodeOverview, MakeNodeOverview},
    {ChildWindow::PlotChannels, SessionFileWindow<PlotChannelsDialog>},
    {ChildWindow::Trace, MakeTrace},
    {ChildWindow::Replay, MakeReplay},
}};

}  // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const PortChildEntry> PortChildTable()
{
    return kTable;
}

void RegisterPortChildWindows(ChildWindows& children, const PortChildContext& context)
{
    for (const PortChildEntry& entry : PortChildTable()) {
        // The enum value is the key. Each call of the stored lambda runs make on the same context
        // and returns a new dialog.
        children.Register(static_cast<int>(entry.kind),
                          [&context, make = entry.make] { return make(context); });
    }
    // Done after the table because ObjectDictionary is keyed by node ID.
    RegisterObjectDictionaryWindows(children, context);
}

}  // namespace orvane
