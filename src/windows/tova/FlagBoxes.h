// The three-state check boxes of the delta and window-limit windows: they show a flag of the node
// as read at opening (checked: enabled, unchecked: disabled, partly checked: the read failed).
//
// Thread rule: window thread only.
#pragma once

#include <QString>
#include <optional>

class QCheckBox;

namespace orvane {

QCheckBox* FlagBox(const QString& text);
void ShowFlag(QCheckBox& box, std::optional<bool> flag);

}  // namespace orvane
