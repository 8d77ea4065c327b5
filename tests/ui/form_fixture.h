#pragma once
// The real window on Qt's offscreen platform, wired to the recording fake
// port and pause. Errors that the handlers report are collected instead of
// opening the modal error box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "link/link_state.h"
#include "platform/guard.h"
#include "tests/support/fakes.h"
#include "ui/tform1.h"

// Lets GoogleTest print Qt texts readably in its failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace vardolin::testing {

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorReporter([this](const std::string& message) { errors.push_back(message); });
    form = std::make_unique<TForm1>(state, port, pause);
  }
  void TearDown() override {
    form.reset();
    SetErrorReporter({});
  }

  // The control of that name, which must exist and be of class W.
  template <typename W = QWidget>
  W* Get(const char* name) const {
    QWidget* widget = form->control(name);
    EXPECT_NE(widget, nullptr) << "no control " << name;
    W* typed = qobject_cast<W*>(widget);
    EXPECT_NE(typed, nullptr) << name << " is a "
                              << (widget ? widget->metaObject()->className() : "-");
    return typed;
  }

  // Shows the window and waits until it is the active window, so that the
  // Tab key and mouse clicks reach it as they reach it on a desk.
  void ShowActive() {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  Transcript transcript;
  LinkState state;
  FakePort port{transcript};
  FakePause pause{transcript};
  std::vector<std::string> errors;
  std::unique_ptr<TForm1> form;
};

}  // namespace vardolin::testing
