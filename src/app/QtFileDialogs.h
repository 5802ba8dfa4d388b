// FileDialogs with Qt's own file dialog, starting in the user's home folder.
//
// Thread rule: window thread only.
#pragma once

#include "app/FileDialogs.h"

namespace orvane {

class QtFileDialogs : public FileDialogs {
public:
    QString ChooseLogFile(QWidget* owner) override;
};

}  // namespace orvane
