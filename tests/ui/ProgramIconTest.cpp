// The window's icon is the SVG the package installs in the hicolor theme; at 32 x 32 it is the
// program's own 32 x 32 picture, pixel for pixel.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "tests/ui/UiTestSupport.h"
#include "ui/AboutUnit.h"
#include "ui/resources/casewright.xpm"

namespace casewright {
namespace {

TEST(ProgramIcon, TheWindowsIconIsTheInstalledPictureOfTheProgramsIcon) {
    testing::TestApplication();
    const QImage picture = QPixmap(casewright_icon).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), QSize(32, 32));
    const QImage icon = ProgramIconImage().pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), picture.size()) << "the icon's resource or Qt's SVG icon engine is missing";
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(icon.pixel(x, y), picture.pixel(x, y)) << "pixel " << x << ", " << y;
}

TEST(ProgramIcon, TheMainWindowShowsIt) {
    testing::TestApplication();
    TMainWindow window(std::vector<std::string>{});
    const QImage shown = window.windowIcon().pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage expected = ProgramIconImage().pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(shown, expected);
    // Drawn from the SVG, a 64 x 64 icon is the picture doubled, with sharp edges.
    const QImage picture = QPixmap(casewright_icon).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(shown.pixel(x, y), picture.pixel(x / 2, y / 2)) << "pixel " << x << ", " << y;
}

}  // namespace
}  // namespace casewright
