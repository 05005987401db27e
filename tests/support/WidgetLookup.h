#pragma once

// Finding a dialog's controls by their object names in tests.

#include <QLatin1String>
#include <QWidget>

#include <gtest/gtest.h>

namespace qdx::test {

// The child of parent named name; a test failure (and nullptr) when there is none.
template <class W>
W* child(const QWidget& parent, const char* name)
{
    W* w = parent.findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

}  // namespace qdx::test
