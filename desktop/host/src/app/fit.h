#pragma once
#include "shell/shell.h"

namespace velmo {

// Places the window over the work area of the primary monitor (or, when that is unknown, of the
// monitor it is on). Every failure is ignored: the window then keeps what it had.
void fit(shell::Window& window);

}  // namespace velmo
