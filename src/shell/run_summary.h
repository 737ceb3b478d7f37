#pragma once
// A plain-text account of what an automated run produced, for the caller's
// console.

#include <string>

namespace corvalites {

struct Workspace;

std::string DescribeRun(const Workspace& ws);

}  // namespace corvalites
