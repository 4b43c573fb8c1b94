#pragma once
// Puts together a list that the server sends over several commands. Each part is
// [u32 sequence id][u8 is-last][u16 item count][items][header, last part only].
//
//   Qv2::SequenceCommandReceiver<ThemeInfo> themes;
//   if (themes.Receive(command)) {            // the last part has arrived
//       Nodrik::Mutex::scoped_lock lock(themes.GetMutex());
//       use(themes.GetItems());
//       themes.Reset();
//   }
//
// Filled on the thread that handles its commands, read by others: both sides hold
// GetMutex(). Parts of an older sequence are dropped; a newer one starts a fresh list.

#include <cstdint>
#include <exception>
#include <vector>

#include "Nodrik/Mutex.h"
#include "Qv2/Command.h"

namespace Qv2 {

struct SequenceCommandHeader {
    uint32_t sequenceId = 0;
    bool isLast = false;
    uint16_t count = 0;

    void ReadFromStream(Nodrik::MemoryReader& reader)
    {
        sequenceId = reader.ReadUint32();
        isLast = reader.ReadUint8() != 0;
        count = reader.ReadUint16();
    }
};

namespace Detail {

// How a part's sequence id relates to the current one, in serial-number arithmetic.
enum class SequenceAge { Adopt, Same, Older, Newer };

inline SequenceAge CompareSequence(uint32_t current, uint32_t incoming)
{
    if (current == 0) return SequenceAge::Adopt;
    if (incoming == current) return SequenceAge::Same;
    // Exactly half the id space apart is taken as newer, so no id is both newer and older.
    return incoming - current <= 0x80000000u ? SequenceAge::Newer : SequenceAge::Older;
}

// 0 means "none yet", so moving past a finished sequence skips it.
inline uint32_t NextSequenceId(uint32_t id)
{
    return id + 1 == 0 ? 1 : id + 1;
}

} // namespace Detail

template <typename Item, typename Header = EmptyType>
class SequenceCommandReceiverBase {
public:
    virtual ~SequenceCommandReceiverBase() = default;

    // True when the part just read was the last of the current sequence. A short
    // content throws the reader's exception; items read before it stay appended.
    virtual bool Receive(Nodrik::MemoryReader& reader) = 0;

    virtual bool Receive(const Command& command)
    {
        Nodrik::MemoryReader reader(command.GetContent(), command.GetContentLength());
        return Receive(reader);
    }

    // Clears a non-empty list and moves past its sequence, so a late repeat counts as older.
    void Reset()
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        if (m_items.empty()) return;
        m_currentSequenceId = Detail::NextSequenceId(m_currentSequenceId);
        m_items.clear();
    }

    void AssignTo(std::vector<Item>& out) const
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        out = m_items;
    }

    // The owner reads these while holding GetMutex().
    Nodrik::Mutex& GetMutex() const { return m_mutex; }
    const std::vector<Item>& GetItems() const { return m_items; }
    const Header& GetHeader() const { return m_header; }
    uint32_t GetCurrentSequenceId() const { return m_currentSequenceId; }

protected:
    // WireItem is what one item takes on the wire (the item itself, or its JSON text).
    template <typename WireItem, typename ReadItem>
    bool ReceivePart(Nodrik::MemoryReader& reader, ReadItem readItem)
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        SequenceCommandHeader part;
        part.ReadFromStream(reader);
        const Detail::SequenceAge age = Detail::CompareSequence(m_currentSequenceId, part.sequenceId);
        if (age == Detail::SequenceAge::Older) return false;
        // A count the part cannot hold fails before the list changes or grows.
        Nodrik::RequireRoomFor<WireItem>(reader, part.count, "Receive");
        if (age == Detail::SequenceAge::Newer) m_items.clear();
        m_currentSequenceId = part.sequenceId;
        m_items.reserve(m_items.size() + part.count);
        for (uint16_t i = 0; i < part.count; ++i) m_items.push_back(readItem(reader));
        if (!part.isLast) return false;
        ReadContentValue(reader, m_header);
        return true;
    }

    mutable Nodrik::Mutex m_mutex;
    uint32_t m_currentSequenceId = 0;
    std::vector<Item> m_items;
    Header m_header{};
};

// Items that read themselves from bytes with ReadFromStream.
template <typename Item, typename Header = EmptyType>
class SequenceCommandReceiver : public SequenceCommandReceiverBase<Item, Header> {
public:
    using SequenceCommandReceiverBase<Item, Header>::Receive;

    bool Receive(Nodrik::MemoryReader& reader) override
    {
        return this->template ReceivePart<Item>(reader, [](Nodrik::MemoryReader& r) {
            Item item{};
            ReadContentValue(r, item);
            return item;
        });
    }
};

// Items sent as JSON texts whose member "object" holds the item; an item that does not
// parse, or lacks "object", is appended as a default item.
template <typename Item, typename Header = EmptyType>
class SequenceJsonCommandReceiver : public SequenceCommandReceiverBase<Item, Header> {
public:
    using SequenceCommandReceiverBase<Item, Header>::Receive;

    bool Receive(Nodrik::MemoryReader& reader) override
    {
        return this->template ReceivePart<std::string>(reader, [](Nodrik::MemoryReader& r) {
            JsonValue value = JsonSerializer::ReadItem(r);
            JsonValue object;
            if (!value.QueryValue("object", object)) return Item{};
            // An item that cannot take what a server sent is appended as a default item;
            // nothing of it may unwind into the thread that handles the commands.
            try {
                Item item{};
                item.TryParseJson(object);
                return item;
            } catch (const std::exception&) {
                return Item{};
            }
        });
    }
};

} // namespace Qv2
