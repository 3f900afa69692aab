// Failing places that share a name must not compile (ClaimName in
// src/failure.h): tests/place_names.py compiles this file once for each case.
#include "failure.h"

#if defined(ONE_LINE)
// Two places on one line.
const FailingPlace* Place(bool first) { return first ? &FAILING_PLACE : &FAILING_PLACE; }
#elif defined(TEMPLATE)
// One place in a function template made twice: two objects of one name.
template <typename T>
const FailingPlace* Place() { return &FAILING_PLACE; }
const FailingPlace* Places(bool first) { return first ? Place<int>() : Place<char>(); }
#else
// Two places on lines of their own, which compiles.
const FailingPlace* Place(bool first)
{
    return first ? &FAILING_PLACE
                 : &FAILING_PLACE;
}
#endif
