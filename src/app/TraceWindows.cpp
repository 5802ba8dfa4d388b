/*
 * Builds Trace windows of two kinds. One shows a live port's trace and can record. The others load
 * a chosen trace file into a frame store of their own. Each window's open-file action calls
 * OpenTraceFileWindow again.
 */
#include "app/TraceWindows.h"

#include <QFileInfo>

#include "canserver/PortConnection.h"
#include "windows/trace/TraceWindow.h"

namespace orvane {

std::unique_ptr<ChildDialog> MakePortTraceWindow(QWidget* parent, const AppServices& services,
                                                 PortConnection& port)
{
    TraceWindowSetup setup;
    setup.name = port.InterfaceName();
    // Files name the interface as the system does ("can0"), without the card family.
    const std::size_t colon = setup.name.rfind(':');
    // The name is split at its last colon, so "family:can0" gives "can0". A name without a colon
    // is used whole.
    setup.interfaceName = colon == std::string::npos ? setup.name : setup.name.substr(colon + 1);
    setup.recordable = true;
    // The action keeps a reference to services, so services must outlive the window.
    setup.openFile = [parent, &services] { OpenTraceFileWindow(parent, services); };
    return std::make_unique<TraceWindow>(parent, port.Trace(), *services.prompter, *services.fileDialogs,
                                         std::move(setup));
}

void OpenTraceFileWindow(QWidget* owner, const AppServices& services)
{
    const QString path = services.fileDialogs->ChooseTraceFileToOpen(owner);
    // An empty path means no file was chosen, and nothing opens.
    if (path.isEmpty()) return;
    TraceWindowSetup setup;
    setup.name = QFileInfo(path).fileName().toStdString();
    setup.recordable = false;
    setup.openFile = [owner, &services] { OpenTraceFileWindow(owner, services); };
    auto* window = new TraceWindow(owner, std::make_unique<FrameStore>(services.traceBudgetBytes),
                                   *services.prompter, *services.fileDialogs, std::move(setup));
    // The window has owner as its parent and deletes itself on close, so it ends when closed or
    // when owner goes.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Open();
    window->Load(path.toStdString());
}

}  // namespace orvane
