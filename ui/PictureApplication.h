// The application a batch command draws its picture with: on the offscreen platform, whether or
// not there is a display, unless an application runs already (a test that draws in its own
// process). Held while the picture is drawn.
#pragma once

#include <QApplication>

#include <optional>

namespace casewright {

class PictureApplication {
public:
    PictureApplication();
    PictureApplication(const PictureApplication&) = delete;
    PictureApplication& operator=(const PictureApplication&) = delete;

private:
    std::optional<QApplication> application_;
};

}  // namespace casewright
