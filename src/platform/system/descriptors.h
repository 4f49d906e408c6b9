// The descriptors a started program inherits.
#pragma once

namespace kemu::platform {

// Makes every descriptor from `first` on close-on-exec.
void close_on_exec_from(int first);
// Sets or clears close-on-exec for one descriptor.
void set_close_on_exec(int descriptor, bool close);

}  // namespace kemu::platform
