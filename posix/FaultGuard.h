#pragma once

#include <cstddef>

// Runs scan(context) with a SIGBUS handler of its own, installed only for the
// call: a fault at an address in [begin, begin + size) (a mapped file's page
// that the file no longer holds) ends the scan where it was, and the call
// answers false. Any other SIGBUS goes on to the handler that was there
// before, as if the guard were not. The scan must hold nothing that needs
// destroying: it is left by siglongjmp.
bool RunGuarded(const void* begin, std::size_t size, void (*scan)(void*), void* context);
