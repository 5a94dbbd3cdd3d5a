// Counts heap allocations: linking this library replaces the global
// operator new of the program with one that counts each call. Tests and
// benchmarks read the count before and after the code they watch.
#ifndef SLATEWICK_TESTKIT_ALLOCCOUNTER_H
#define SLATEWICK_TESTKIT_ALLOCCOUNTER_H

namespace testkit {

// Calls of operator new since the program started.
long AllocationCount();

} // namespace testkit

#endif
