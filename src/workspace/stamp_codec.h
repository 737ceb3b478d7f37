#pragma once
// Dates and times inside fixed-layout records: three and two signed 16-bit
// integers, the same in every file of the system.

#include <cstddef>

#include "platform/byte_cursor.h"
#include "workspace/date_time.h"

namespace corvalites {

inline DateStamp ReadDate(ByteReader& r, std::size_t at) {
    return DateStamp{r.i16(at), r.i16(at + 2), r.i16(at + 4)};
}

inline TimeStamp ReadTime(ByteReader& r, std::size_t at) {
    return TimeStamp{r.i16(at), r.i16(at + 2)};
}

inline void WriteDate(ByteWriter& w, std::size_t at, const DateStamp& d) {
    w.i16(at, d.day);
    w.i16(at + 2, d.month);
    w.i16(at + 4, d.year);
}

inline void WriteTime(ByteWriter& w, std::size_t at, const TimeStamp& t) {
    w.i16(at, t.hour);
    w.i16(at + 2, t.minute);
}

}  // namespace corvalites
