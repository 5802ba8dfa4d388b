// The window renderer (orvane-render-windows): every window to a PNG file, and a clean end.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "app/AppTestSupport.h"
#include "tools/render/WindowRenderer.h"

namespace orvane::test {
namespace {

// Renders every window into a temporary folder, which is removed with it at the end of the test,
// then loads each expected PNG back.
TEST(WindowRenderer, WritesEveryWindowAndEndsCleanly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(RenderWindows(folder.path()));
    for (const char* name :
         {"start-window.png", "port-window.png", "sdo-client-window.png", "write-pdo-window.png",
          "tova-configuration-window.png", "calibration-constants-window.png", "select-log-file-dialog.png",
          "select-calibration-file-dialog.png", "node-configuration-window.png", "orvane-icon.png",
          "node-overview-window.png", "plot-channels-window.png", "object-dictionary-window.png"}) {
        const QImage image(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        // A missing or unreadable file leaves the QImage null; the streamed name tells which
        // window's file failed.
        EXPECT_FALSE(image.isNull()) << name;
    }
}

}  // namespace
}  // namespace orvane::test
