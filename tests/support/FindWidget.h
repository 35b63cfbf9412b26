// A window's widget by its object name, for the window tests: a missing one fails the test.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>

namespace casewright::testing {

template <class T>
T* Find(QWidget* root, const char* name) {
    T* widget = root->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

}  // namespace casewright::testing
