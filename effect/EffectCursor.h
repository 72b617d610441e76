// The bounded reader that every read of the compiled-effect checker goes
// through: little-endian words of one byte range, read at an offset or in
// order, each checked against what is left of the range, lengths checked in
// 64 bits before anything is added to them. All cursors of one check share
// its fault text and its budgets of work and of platform entries (see
// EffectLimits.h), so that the whole check stays linear in the input and a
// file that would need more is refused. Faults name the byte of the input
// (not of the range) at which they were found.
// Plain C++ with no platform headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "effect/EffectLimits.h"
#include "util/ByteCursor.h"

// What the cursors of one check share.
struct EffectCheckState
{
    EffectCheckState(size_t inputSize, char* fault, size_t faultSize)
        : fault(fault, faultSize),
          workLeft(EffectLimits::kWorkFloor + EffectLimits::kWorkPerWord * (inputSize / 4)),
          entriesLeft(EffectLimits::kEntriesFloor + EffectLimits::kEntriesPerWord * (inputSize / 4))
    {
    }

    // Always false, for `return state.Fail(...)`; keeps the first fault.
    bool Fail(const char* text, size_t at) { return fault.Set(text, at); }

    CReaderFault fault;
    uint64_t workLeft;
    uint64_t entriesLeft;
};

class CEffectCursor : private CByteCursor
{
public:
    // The size bytes at first, which are the input's bytes from inputOffset on.
    CEffectCursor(const uint8_t* first, size_t size, size_t inputOffset, EffectCheckState& state)
        : CByteCursor(first, size, 0, inputOffset), state(&state)
    {
    }

    // The length bytes at at of this range, as a range of their own.
    CEffectCursor Range(size_t at, size_t length) const
    {
        return CEffectCursor(bytes + at, length, inputOffset + at, *state);
    }

    using CByteCursor::InputOffset;
    using CByteCursor::Left;
    using CByteCursor::Size;
    size_t Position() const { return offset; }
    const uint8_t* Data(size_t at) const { return bytes + at; }

    // True when length bytes at at lie inside the range.
    bool Holds(uint64_t at, uint64_t length) const { return Fits(at, length); }

    bool Fail(const char* text, size_t at) const { return state->Fail(text, inputOffset + at); }

    // Counts units of work; refuses the input when its walk would exceed
    // the budget, naming the byte the walk had reached.
    bool Spend(uint64_t units, size_t at) const
    {
        if (units > state->workLeft)
            return Fail("a file whose check would take more than a bounded walk of its bytes", at);
        state->workLeft -= units;
        return true;
    }
    // Counts entries the platform's reader would make for what is at at.
    bool Expand(uint64_t entries, size_t at) const
    {
        if (entries > state->entriesLeft)
            return Fail("values the platform would expand into too many entries", at);
        state->entriesLeft -= entries;
        return true;
    }

    // The word at at; a fault `what` at byte faultAt of the range (else at
    // at) when it is not all there.
    bool WordAt(uint64_t at, uint32_t& value, const char* what, size_t faultAt) const
    {
        if (!Fits(at, 4))
            return Fail(what, faultAt);
        if (!Spend(1, static_cast<size_t>(at)))
            return false;
        return DwordAt(at, value);
    }
    bool WordAt(uint64_t at, uint32_t& value, const char* what) const
    {
        return WordAt(at, value, what, static_cast<size_t>(at < size ? at : size));
    }

    // The next word in order.
    bool Next(uint32_t& value, const char* what)
    {
        if (!WordAt(offset, value, what, offset))
            return false;
        offset += 4;
        return true;
    }
    // Steps over length bytes padded to 4.
    bool Skip(uint64_t length, const char* what)
    {
        const uint64_t padded = (length + 3) & ~uint64_t(3);
        if (padded > Left())
            return Fail(what, offset);
        offset += static_cast<size_t>(padded);
        return true;
    }
    // Room for count records of recordSize bytes in what is left; the fault
    // names byte countAt of the range, the word that gave the count.
    bool CountFits(uint64_t count, size_t recordSize, const char* what, size_t countAt) const
    {
        if (count > Left() / recordSize)
            return Fail(what, countAt);
        return true;
    }

    // True when a NUL ends the bytes from at on inside the range; charges
    // the bytes it scans.
    bool EndsInNul(uint64_t at, const char* what, size_t faultAt) const
    {
        if (at >= size)
            return Fail(what, faultAt);
        const size_t left = size - static_cast<size_t>(at);
        const void* nul = std::memchr(bytes + at, '\0', left);
        const size_t scanned =
            nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - (bytes + at)) + 1 : left;
        if (!Spend(scanned / 4 + 1, static_cast<size_t>(at)))
            return false;
        if (!nul)
            return Fail(what, faultAt);
        return true;
    }

private:
    EffectCheckState* state;
};
