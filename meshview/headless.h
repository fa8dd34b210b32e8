// The viewer without a display: pictures, numbered frames, contact sheets.
#pragma once

#include "meshview/view_options.h"

// The process exit status: 0, 1 when a file cannot be shown or a picture
// written, 2 when --anim names no set of the file.
int RunHeadless(const ViewOptions& options);
