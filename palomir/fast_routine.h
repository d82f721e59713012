// The fast form of a pair's routine: fewer T-states and bytes than the default form, or the default form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "difference_scan.h"

namespace palomir {

// Which routine a pair gets.
enum class CodeForm {
    Default,  // XOR A, then the stores of every value 0..255 with an INC A between values (emitBin)
    Fast,     // the fast form below, or the default form where that is not cheaper
};

// What a routine costs: T-states from its first instruction to the end of its RET (memory contention
// not modelled) and bytes of machine code.
struct RoutineCost {
    std::int64_t tStates = 0;
    std::int32_t bytes = 0;

    friend bool operator==(const RoutineCost&, const RoutineCost&) = default;
};

// The default form's cost for that many stores: 1,034 + 13 per store T-states, 257 + 3 per store bytes.
[[nodiscard]] RoutineCost defaultRoutineCost(std::size_t storeCount);

// How many bytes below the caller's SP a fast routine writes (the interrupt state, twice).
constexpr int kFastRoutineStack = 4;

// The fast form of one pair's routine.
//
// Contract of the code: it is position-independent (relative jumps only, no reference to its own
// address, no byte of it is written) and ends with RET. It changes A, F, B, C, D, E, H, L and IX and
// nothing else but the changed screen bytes and the kFastRoutineStack bytes below the caller's SP.
// When it writes with PUSH, it turns interrupts off before SP leaves the stack and restores SP and
// then the interrupt state it found (on only if they were on) before returning; an interrupt that
// falls while they are off is not taken (on the Spectrum it is lost). Its T-states are the same with
// interrupts on or off. When the default form is chosen, it changes only A and F.
//
// How: the most common new values are held in B, C, D and E; HL walks along nearby addresses (INC L,
// INC H, LD L,n, LD HL,nn, ...) and stores with LD (HL),r, LD (HL),A or LD (HL),n; elsewhere A is set
// (XOR A, INC A, DEC A, LD A,r or LD A,n, only when a store needs it) and stored with LD (nn),A; two
// stores to adjacent addresses may go together as LD (nn),HL, HL loaded with their values (LD HL,nn,
// or one or both halves by INC, DEC, LD r,n or a copy of a held register or A). Stretches of adjacent
// addresses may be written last, two bytes a PUSH from the top of each down, with SP pointed into the
// screen (saved in IX); the pushed words are loaded into BC, DE or HL (whole, or a half by INC, DEC, a
// copy of another register or LD r,n) unless one holds the word already.
// Each store takes the way that costs fewest T-states (then bytes) from where the registers are;
// several orders of the stores, numbers of held values, rules for pairing stores, shortest pushed
// stretches and choices of the pair to load are costed exactly and the cheapest kept.
// It is taken only if it needs no more T-states and no more bytes than the default form; otherwise
// the routine is the default form, byte for byte.
class FastRoutine {
public:
    // Plans the routine for a pair's changed bytes (any order; as scanDifferences gives them, say).
    void plan(const std::vector<Store>& stores);

    [[nodiscard]] RoutineCost cost() const { return plannedCost; }

    // The planned routine as machine code, or as assembler text in the style of emitInc (one
    // instruction a line, CR LF, hexadecimal operands with '$'); the two assemble to the same bytes.
    // Both replace the content of their output.
    void emitBin(std::vector<std::uint8_t>& code) const;
    void emitInc(std::string& text) const;

private:
    // One instruction: what it is, the register it names (Z80 numbering) and its operand.
    struct Op {
        std::uint8_t kind = 0;
        std::uint8_t reg = 0;
        std::uint16_t operand = 0;
    };
    // Two screen bytes written by one PUSH: the lower's address, the higher's value and the lower's.
    struct PushWord {
        std::uint16_t address = 0;
        int word = 0;
    };
    class Planner;  // one order of the stores costed (and written) instruction by instruction
    class Search;   // the candidates of one pair's plan

    std::vector<Store> givenStores;  // the default form's stores, kept for its emitters
    std::vector<Op> instructions;    // the fast form's instructions
    std::vector<Op> scratchInstructions;
    std::vector<Store> orderedStores;
    std::vector<Store> normalStores;      // the stores not pushed
    std::vector<PushWord> pushWords;      // the pushed words, in the order they are pushed
    std::vector<std::uint32_t> nextSame;  // for each pushed word, the next of the same value
    RoutineCost plannedCost;
    bool defaultChosen = true;
};

}  // namespace palomir
