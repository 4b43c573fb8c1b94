/*
 * Reads one prize item from a stream; the fields carry no tags, so the reads must keep exactly
 * this order and these widths.
 */
#include "Qv2/Types/PrizeItemContent.h"

namespace Qv2 {

void PrizeItemContent::ReadFromStream(Nodrik::MemoryReader& reader)
{
    prizeId = reader.ReadUint32();
    Nodrik::Deserialize(reader, prizeCode);
    amount = reader.ReadUint32();
    skipFlag = reader.ReadUint8() != 0;
    prizeName = reader.ReadWstring();
    firstTime.ReadFromStream(reader);
    secondTime.ReadFromStream(reader);
    thirdTime.ReadFromStream(reader);
    extra = reader.ReadUint8();
}

} // namespace Qv2
