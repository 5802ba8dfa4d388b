/*
 * Makes and updates three-state boxes for node flags; a box starts partly checked until ShowFlag
 * gives it a read value.
 */
#include "windows/tova/FlagBoxes.h"

#include <QCheckBox>

namespace orvane {

QCheckBox* FlagBox(const QString& text)
{
    auto* box = new QCheckBox(text);
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    return box;
}

void ShowFlag(QCheckBox& box, std::optional<bool> flag)
{
    // An empty optional, meaning the read failed, puts the box back to partly checked.
    box.setCheckState(!flag ? Qt::PartiallyChecked : *flag ? Qt::Checked : Qt::Unchecked);
}

}  // namespace orvane
