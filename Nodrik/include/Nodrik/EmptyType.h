#pragma once

namespace Nodrik {

class MemoryReader;
class MemoryWriter;

// Stands for "no header" where a record template asks for one; reading or
// writing it moves nothing.
struct EmptyType {
    void ReadFromStream(MemoryReader&) {}
    void WriteToStream(MemoryWriter&) const {}
};

} // namespace Nodrik
