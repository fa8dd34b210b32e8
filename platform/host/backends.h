// The window backends behind host::CreateWindow. Internal to the host layer:
// programs and tests go through CreateWindow.
#pragma once

#include <memory>
#include <string>

#include "platform/host/window.h"

namespace host {

// Never fails: a surface in memory, no display, no events.
std::unique_ptr<Window> MakeHeadlessWindow(const WindowConfig& config);

// Null with `error` set when SDL has no display or cannot make the window.
std::unique_ptr<Window> MakeSdlWindow(const WindowConfig& config, std::string* error);

// In the browser: the page's canvas. Null with `error` set for a size no
// canvas can have.
std::unique_ptr<Window> MakeCanvasWindow(const WindowConfig& config, std::string* error);

}  // namespace host
