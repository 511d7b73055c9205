#pragma once
// Writes into a block the way a program outside the framework would: no guard, no checks.
#include <string>

// True when the block of this name (in this process's namespace) could be opened for writing
// and a byte was stored into it.
bool pokeObject(const std::string& name);
