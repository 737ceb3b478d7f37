#pragma once
// Forming and solving the interference sets one after another until no line
// assignment is pending: the least squares passes, the removal of nuclides
// the data do not support, and the reporting pass of each solved set.

namespace corvalites {

struct Workspace;
struct AnalysisWork;

enum class SolvingEnd {
    Done,     // every assignment was solved and reported or dropped
    Stopped,  // the user stopped it between sets
    TooBig,   // "The Interference Matrix is too Big"
};

SolvingEnd SolveInterferenceSets(Workspace& ws, AnalysisWork& work);

}  // namespace corvalites
