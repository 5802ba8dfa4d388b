// The program icon, drawn at run time (the program ships no image files).
//
// Thread rule: window thread only (it paints a QPixmap).
#pragma once

#include <QIcon>
#include <QPixmap>

namespace orvane {

QPixmap AppIconPixmap(int size);
QIcon AppIcon();

}  // namespace orvane
