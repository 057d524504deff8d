#pragma once
// What the request tests ask of a check: the message it refuses with,
// and tables of requests each spoilt in one way.

#include <string>

#include "core/jobs/request_checks.h"
#include "tests/support/case_table.h"

namespace tamru {
namespace fit {

// The message of the RequestError that check throws; empty when none.
template <class Check>
std::string refusal(Check check) {
  try {
    check();
  } catch (const RequestError& error) {
    return error.what();
  }
  return "";
}

// A row of a table of requests: what it spoils in a sound one (Inputs, a
// value type whose ready() gives the request), and the refusal expected.
template <class Inputs>
struct SpoiltRequest : case_table::NamedCase {
  void (*spoil)(Inputs&);
  const char* message;
};

// The message job refuses the request of row with; empty when none.
template <class Inputs, class Job>
std::string refusalOf(const SpoiltRequest<Inputs>& row, Job job) {
  Inputs inputs;
  row.spoil(inputs);
  const auto& request = inputs.ready();
  return refusal([&] { job(request); });
}

}  // namespace fit
}  // namespace tamru
