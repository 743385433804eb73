#pragma once
// WriteAll: the whole of a block into a descriptor, whatever interrupted or
// short writes do on the way.

#include <cstddef>

// False with errno set when fd takes not all of data (ENOSPC when a write
// takes nothing without saying why).
bool WriteAll(int fd, const void* data, std::size_t size);
