// A fresh editor on the scripted console, with a menu written into a
// temporary directory, for the menu engine and click handler tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <memory>
#include <string>

#include "klavonex/console/scripted_console.h"
#include "klavonex/menu/editor.h"
#include "tests/support/pty_terminal.h"

namespace klavonex::testing {

class EditorFixture : public ::testing::Test {
 protected:
  EditorFixture() : editor(std::make_unique<Editor>(console)) {
    editor->screen.Clear();
    char* cwd = getcwd(nullptr, 0);
    if (cwd != nullptr) previousDirectory = cwd;
    std::free(cwd);
  }
  // Tests may change directory; the next one starts where this one did.
  ~EditorFixture() override {
    if (!previousDirectory.empty() && chdir(previousDirectory.c_str()) != 0) {
      ADD_FAILURE() << "cannot return to " << previousDirectory;
    }
  }

  // Loads `menu` as the menu file; the test fails when it does not load.
  void LoadMenu(const std::string& menu) {
    dir.Write("KLAVONEX.MNU", menu);
    ASSERT_EQ(LoadMenuScript(editor->script, dir.File("KLAVONEX.MNU")), MenuLoadResult::LOADED);
  }
  // Pushes a box as PushBox does, without the click handler.
  bool Push(const std::string& name) {
    ++editor->stack.depth;
    if (OpenBoxByName(*editor, name, static_cast<std::uint16_t>(editor->stack.depth - 1))) {
      return true;
    }
    --editor->stack.depth;
    return false;
  }
  // Draws every open box as the event loop does.
  void DrawAll() {
    for (std::uint16_t i = 0; i < editor->stack.depth; ++i) DrawBox(*editor, i);
  }
  // `count` cells of a screen row as text.
  std::string ScreenText(int row, int column, int count) const {
    std::string text;
    for (int i = 0; i < count; ++i) {
      text += static_cast<char>(editor->screen.Character(row, column + i));
    }
    return text;
  }
  OpenBox& Top() { return editor->stack.Top(); }

  ScriptedConsole console;
  std::unique_ptr<Editor> editor;
  testsupport::TempDir dir;
  std::string previousDirectory;
};

}  // namespace klavonex::testing
