// Building and parsing one command content: pooled buffer against a fresh
// heap block of the same size, with the same writes and reads.
#include "Nodrik/MemoryReader.h"
#include "Nodrik/MemoryWriter.h"
#include "Nodrik/SharedBuffer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const Nodrik::Uint32 kCommandSize = 2056;
const std::string kName = "player-name-0123";

template <class Bytes>
Nodrik::Uint32 WriteAndRead(Bytes* data)
{
    Nodrik::MemoryWriter writer(data, kCommandSize);
    for (Nodrik::Uint32 i = 0; i < 32; ++i) {
        writer.WriteUint32(i);
        writer.WriteUint16(static_cast<Nodrik::Uint16>(i));
        writer.WriteString(kName);
    }
    Nodrik::MemoryReader reader(data, writer.GetWrittenSize());
    Nodrik::Uint32 sum = 0;
    std::string name;
    while (reader.GetRemainingSize() != 0) {
        sum += reader.ReadUint32();
        sum += reader.ReadUint16();
        Nodrik::Deserialize(reader, name);
        sum += static_cast<Nodrik::Uint32>(name.size());
    }
    return sum;
}

void BM_PooledBufferCommand(benchmark::State& state)
{
    for (auto _ : state) {
        Nodrik::SharedBuffer buffer(kCommandSize);
        benchmark::DoNotOptimize(WriteAndRead(buffer.GetData()));
    }
}
BENCHMARK(BM_PooledBufferCommand);

void BM_HeapBlockCommand(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<Nodrik::Uint8> block(kCommandSize);
        benchmark::DoNotOptimize(WriteAndRead(block.data()));
    }
}
BENCHMARK(BM_HeapBlockCommand);

void BM_BufferAcquireRelease(benchmark::State& state)
{
    for (auto _ : state) {
        Nodrik::SharedBuffer buffer(kCommandSize);
        benchmark::DoNotOptimize(buffer.GetData());
    }
}
BENCHMARK(BM_BufferAcquireRelease);

} // namespace

BENCHMARK_MAIN();
