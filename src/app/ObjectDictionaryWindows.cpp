/*
 * Registers how a port window makes its per-node Object Dictionary windows. Each window gets the
 * SDO limits, the EDS folder, the port's session and the prompt and file services from the
 * context. It also gets a takeNode callback that moves its key in the child-window table when it
 * switches node.
 */
#include "app/ObjectDictionaryWindows.h"

#include "app/logic/PortOwner.h"
#include "windows/canopen/ObjectDictionaryDialog.h"

namespace orvane {

void RegisterObjectDictionaryWindows(ChildWindows& children, const PortChildContext& context)
{
    constexpr int kObjectDictionary = static_cast<int>(ChildWindow::ObjectDictionary);
    children.RegisterKeyed(
        kObjectDictionary, [&context, &children](int node) -> std::unique_ptr<ChildDialog> {
            ObjectDictionarySetup setup;
            setup.limits = {context.services->sdoMaxTransferSize, context.services->sdoBlockThreshold};
            setup.edsFolder = context.services->edsFolder;
            // A window that loads another node takes that node's key, unless another
            // window has it: that one is shown instead.
            setup.takeNode = [&children](int from, int to) {
                // When the rekey succeeds, the window is found under the new node from then on.
                // Otherwise the window already keyed to that node is opened, and false tells the
                // caller the switch did not happen.
                if (children.Rekey(kObjectDictionary, from, to)) return true;
                if (ChildDialog* other = children.Find(kObjectDictionary, to)) other->Open();
                return false;
            };
            return std::make_unique<ObjectDictionaryDialog>(
                context.parent, context.port->Session(), *context.services->prompter,
                *context.services->fileDialogs, std::move(setup), node);
        });
}

}  // namespace orvane
