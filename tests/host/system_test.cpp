// The executable's directory, and what the host does without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/host/system.h"
#include "platform/host/window.h"

namespace {

namespace fs = std::filesystem;

TEST(ExecutableDirectory, IsTheFolderOfThisTestWithoutTrailingSeparator) {
  const std::string dir = host::ExecutableDirectory();
  // Stops the test here, because back() on an empty string is undefined.
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), host::PathSeparator);
  // On Linux this link leads to the running program, which gives the expected folder without using
  // the host's own code.
  EXPECT_EQ(fs::path(dir), fs::canonical("/proc/self/exe").parent_path());
}

// Points SDL at an X display that is not there, whatever the machine has.
class NoDisplay : public testing::Test {
 protected:
  // Saves the variables before changing them; nullopt records one that was not set, as distinct
  // from one set to nothing.
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // With Wayland gone and the driver fixed to x11, SDL has no other display to fall back on.
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", ":65000", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so later tests would inherit the dead display
    // if it were not put back.
    for (const auto& [name, value] : saved_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }

 private:
  static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(NoDisplay, WindowCreationFailsWithAReason) {
  for (const bool fullScreen : {true, false}) {
    host::WindowConfig config;
    config.title = "Meshcraft: Lesson 01";
    config.fullScreen = fullScreen;
    std::string error;
    EXPECT_EQ(host::CreateWindow(config, &error), nullptr);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind("no display", 0), 0u) << error;
    EXPECT_EQ(host::CreateWindow(config, nullptr), nullptr);
  }
}

TEST_F(NoDisplay, HeadlessNeedsNoDisplay) {
  host::WindowConfig config;
  config.headless = true;
  // The same environment makes the windowed test above fail, so success here shows that no display
  // was opened.
  EXPECT_NE(host::CreateWindow(config, nullptr), nullptr);
}

TEST_F(NoDisplay, MessageBoxReportsThatItCouldNotShow) {
  EXPECT_FALSE(host::ShowMessageBox("Public Apology", "text", host::MB_OK | host::MB_ICONSTOP));
  // Null title and text must be survived as well, with the same result.
  EXPECT_FALSE(host::ShowMessageBox(nullptr, nullptr, host::MB_OK));
}

}  // namespace
