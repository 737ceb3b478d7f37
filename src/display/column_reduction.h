#pragma once
// The spectrum reduced to the plot's pixel columns: each column shows the
// smallest and largest count of the channels it covers, so a redraw costs
// one pass over the channels and one line per column however many channels
// there are.

#include <span>
#include <vector>

namespace corvalites {

struct ColumnExtent {
    double low = 0.0;
    double high = 0.0;
};

// Column x of `columns` covers channels first + floor(x n / columns) to
// first + ceil((x + 1) n / columns) - 1 of the n channels [first, last]
// (at least one). Channels beyond `counts` read as 0. Empty when columns < 1
// or last < first.
std::vector<ColumnExtent> ReduceToColumns(std::span<const double> counts, int first, int last,
                                          int columns);

}  // namespace corvalites
