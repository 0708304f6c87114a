#pragma once

namespace vantora {

// Initialises the network library once for the whole process; must run before
// any thread that makes requests starts. False when networking is unavailable.
bool InitializeNetwork();

// Releases what InitializeNetwork set up; only when no request can be running.
void ReleaseNetwork();

} // namespace vantora
