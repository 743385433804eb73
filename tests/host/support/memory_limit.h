#pragma once
// Memory bounds for tests of hostile input, checked by the kernel rather
// than by a timer: the process that calls LimitAddressSpaceGrowth (a death
// test's child) fails to allocate once it has grown by more than growth.

#include <cstdint>

// Whether the limit applies: AddressSanitizer reserves terabytes of address
// space for its shadow memory, so under it the limit is left out and the
// tests check only how the input is refused.
bool AddressSpaceCanBeLimited();

// Limits the address space of this process to what it maps now plus growth.
void LimitAddressSpaceGrowth(std::uint64_t growth);
