// The "About Orvane+" window: icon, version, build number and what the program is for.
//
// Thread rule: window thread only.
#pragma once

#include "ui/ChildDialog.h"

namespace orvane {

class AboutDialog : public ChildDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* owner);
};

}  // namespace orvane
