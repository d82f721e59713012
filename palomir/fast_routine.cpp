// The fast form of a pair's routine: its plan by exact cost, its machine code and its assembler text.
#include "fast_routine.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "code_emitters.h"

namespace palomir {

namespace {

// The instructions the fast form uses. Registers are numbered as the Z80 encodes them.
enum Kind : std::uint8_t {
    kLdRN,    // LD r,n      06+8r n      7 T, 2 bytes (r: B C D E H L A)
    kLdRrNn,  // LD rr,nn    01+16p nn    10 T, 3 bytes (p: 0 BC, 1 DE, 2 HL)
    kLdHlR,   // LD (HL),r   70+r         7 T, 1 byte
    kLdHlN,   // LD (HL),n   36 n         10 T, 2 bytes
    kLdAR,    // LD A,r      78+r         4 T, 1 byte
    kIncR,    // INC r       04+8r        4 T, 1 byte
    kDecR,    // DEC r       05+8r        4 T, 1 byte
    kIncHl,   // INC HL      23           6 T, 1 byte
    kDecHl,   // DEC HL      2B           6 T, 1 byte
    kXorA,    // XOR A       AF           4 T, 1 byte
    kLdNnA,   // LD (nn),A   32 nn        13 T, 3 bytes
    kRet,     // RET         C9           10 T, 1 byte
    kLdRR,    // LD r,r'     40+8r+r'     4 T, 1 byte (r' is the operand)
    kLdNnHl,  // LD (nn),HL  22 nn        16 T, 3 bytes (L to nn, H to nn+1)
    kPushRr,  // PUSH rr     C5+16p       11 T, 1 byte (p: 0 BC, 1 DE, 2 HL)
    kLdSpNn,  // LD SP,nn    31 nn        10 T, 3 bytes
    kDecSp,   // DEC SP      3B           6 T, 1 byte
    // The push section's entry: the interrupt state read twice and kept on the stack, interrupts off,
    // SP kept in IX (73 T, 13 bytes):
    //   LD A,I / PUSH AF / LD A,I / DI / PUSH AF / LD IX,0 / ADD IX,SP
    // Two reads, because an NMOS Z80 reads IFF2 as 0 when an interrupt is taken at the end of LD A,I;
    // the interrupt handler has run by the second read, so one of them is right.
    kPushEntry,
    // Its exit, which ends the routine (71 T, 15 bytes, the same whichever way the jump goes):
    //   LD SP,IX / POP HL / POP BC / LD A,L / OR C / AND 4 / JR NZ,+3 / LD A,I / RET / EI / RET
    // Interrupts come back on only if either read found them on.
    kPushExit,
};

struct Timing {
    std::uint8_t tStates;
    std::uint8_t bytes;
};

// Indexed by Kind; each row as its comment above.
constexpr std::array<Timing, 19> kTimings = {{
    {7, 2},    // LD r,n
    {10, 3},   // LD rr,nn
    {7, 1},    // LD (HL),r
    {10, 2},   // LD (HL),n
    {4, 1},    // LD A,r
    {4, 1},    // INC r
    {4, 1},    // DEC r
    {6, 1},    // INC HL
    {6, 1},    // DEC HL
    {4, 1},    // XOR A
    {13, 3},   // LD (nn),A
    {10, 1},   // RET
    {4, 1},    // LD r,r'
    {16, 3},   // LD (nn),HL
    {11, 1},   // PUSH rr
    {10, 3},   // LD SP,nn
    {6, 1},    // DEC SP
    {73, 13},  // the push section's entry
    {71, 15},  // its exit
}};

constexpr std::uint8_t kRegA = 7;
constexpr std::uint8_t kRegH = 4;
constexpr std::uint8_t kRegL = 5;
constexpr std::uint8_t kPairHl = 2;
constexpr int kHeldRegisters = 4;  // B, C, D, E
constexpr int kUnknown = -1;

// Whether two stores to adjacent addresses may go together as one LD (nn),HL: never, when that costs
// fewer T-states (then bytes) than the two stores alone from where the registers are, or always.
enum class PairStores : std::uint8_t { Never, WhenCheaper, Always };

// The shortest stretches written with PUSH that the candidates try; kNoPush: none.
constexpr std::size_t kNoPush = SIZE_MAX;
constexpr std::array<std::size_t, 9> kMinimumRuns = {2, 4, 6, 8, 12, 16, 24, 32, 64};

}  // namespace

// Walks one order of the stores, choosing for each the cheapest way from the registers' current
// contents, and adds up the cost; records the instructions when given a list.
class FastRoutine::Planner {
public:
    // preferHl: which way a store takes when both cost the same (leaving HL there, or A set).
    Planner(std::vector<Op>* out, bool preferHl) : written(out), hlFirst(preferHl) {}

    // Loads the values into B, C, D, E in turn (a pair with LD rr,nn when both halves are used).
    void hold(const std::array<int, 256>& ranked, int count) {
        for (int r = 0; r < count; ++r) {
            heldValues[static_cast<std::size_t>(r)] = ranked[static_cast<std::size_t>(r)];
        }
        for (int pair = 0; pair < 2; ++pair) {
            const int high = 2 * pair;
            if (high + 1 < count) {
                add(kLdRrNn, static_cast<std::uint8_t>(pair),
                    static_cast<std::uint16_t>(heldValues[static_cast<std::size_t>(high)] << 8 |
                                               heldValues[static_cast<std::size_t>(high) + 1]));
            } else if (high < count) {
                add(kLdRN, static_cast<std::uint8_t>(high),
                    static_cast<std::uint16_t>(heldValues[static_cast<std::size_t>(high)]));
            }
        }
    }

    void store(std::uint8_t value, std::uint16_t address) {
        // Through HL: move it there, then store a held register, A or the value itself.
        const Op move = hlMove(address);
        const int heldIn = heldRegister(value);
        Op put{};
        if (heldIn != kUnknown) {
            put = {kLdHlR, static_cast<std::uint8_t>(heldIn), 0};
        } else if (heldInA == value) {
            put = {kLdHlR, kRegA, 0};
        } else {
            put = {kLdHlN, 0, value};
        }
        const Timing viaHl = plus(timing(move), timing(put));
        // Through A: set it if need be, then LD (nn),A.
        const Op set = aSet(value);
        const Timing viaA = plus(timing(set), kTimings[kLdNnA]);
        const bool hlCheaper =
            viaHl.tStates < viaA.tStates || (viaHl.tStates == viaA.tStates && viaHl.bytes < viaA.bytes);
        const bool same = viaHl.tStates == viaA.tStates && viaHl.bytes == viaA.bytes;
        if (hlCheaper || (same && hlFirst)) {
            add(move);
            add(put);
            hlValue = address;
        } else {
            add(set);
            add(kLdNnA, 0, address);
            heldInA = value;
        }
    }

    // Stores two values at address and address + 1 with LD (nn),HL after loading HL with them, if
    // the rule allows; returns whether it did (otherwise nothing is added).
    bool storePair(std::uint8_t low, std::uint8_t high, std::uint16_t address, PairStores rule) {
        if (rule == PairStores::Never) {
            return false;
        }
        const int wanted = high << 8 | low;
        const std::array<Op, 2> load = hlLoad(wanted);
        if (rule == PairStores::WhenCheaper) {
            Planner apart(nullptr, hlFirst);
            apart.copyRegisters(*this);
            apart.store(low, address);
            apart.store(high, static_cast<std::uint16_t>(address + 1));
            const Timing together = plus(plus(timing(load[0]), timing(load[1])), kTimings[kLdNnHl]);
            const bool cheaper =
                together.tStates < apart.cost.tStates ||
                (together.tStates == apart.cost.tStates && together.bytes < apart.cost.bytes);
            if (!cheaper) {
                return false;
            }
        }
        add(load[0]);
        add(load[1]);
        add(kLdNnHl, 0, address);
        hlValue = wanted;
        return true;
    }

    void finish() { add(kRet, 0, 0); }

    // Ends the routine with the push section: interrupts off and SP kept, then for each word SP
    // brought to just above it, a pair loaded with it unless one holds it, and PUSH; then SP, the
    // interrupt state and RET. Words come run by run from the top of each run down; nextOfSame[i] is the
    // index of the next word of the same value (words.size() for none). The pair to load is the one
    // needed last again (farthestFirst) or the one cheapest to load, the other rule breaking ties.
    void pushSection(const std::vector<PushWord>& words, const std::vector<std::uint32_t>& nextOfSame,
                     bool farthestFirst) {
        add(kPushEntry, 0, 0);
        std::array<int, 8> regs{};  // by the Z80's numbering; 6, (HL), unused
        std::copy(heldValues.begin(), heldValues.end(), regs.begin());
        regs[kRegH] = hlValue == kUnknown ? kUnknown : hlValue >> 8;
        regs[kRegL] = hlValue == kUnknown ? kUnknown : hlValue & 0xFF;
        regs[6] = kUnknown;
        regs[kRegA] = kUnknown;  // A holds what LD A,I read
        const auto never = static_cast<std::uint32_t>(words.size());
        std::array<std::uint32_t, 3> nextUse{never, never, never};
        for (int p = 0; p < 3; ++p) {
            const int held = pairWord(regs, p);
            for (std::uint32_t i = 0; held != kUnknown && i < never; ++i) {
                if (words[i].word == held) {
                    nextUse[static_cast<std::size_t>(p)] = i;
                    break;
                }
            }
        }
        int sp = kUnknown;
        for (std::uint32_t i = 0; i < never; ++i) {
            const PushWord& word = words[i];
            const int above = word.address + 2;
            if (sp != above) {
                add(sp == above + 1 ? Op{kDecSp, 0, 0} : Op{kLdSpNn, 0, static_cast<std::uint16_t>(above)});
            }
            int chosen = kUnknown;
            for (int p = 0; p < 3 && chosen == kUnknown; ++p) {
                if (pairWord(regs, p) == word.word) {
                    chosen = p;
                }
            }
            if (chosen == kUnknown) {
                std::array<PairLoad, 3> loads;
                for (int p = 0; p < 3; ++p) {
                    loads[static_cast<std::size_t>(p)] = pairLoad(regs, p, word.word);
                }
                const auto better = [&](int a, int b) {
                    const Timing ta = loads[static_cast<std::size_t>(a)].cost;
                    const Timing tb = loads[static_cast<std::size_t>(b)].cost;
                    const std::uint32_t na = nextUse[static_cast<std::size_t>(a)];
                    const std::uint32_t nb = nextUse[static_cast<std::size_t>(b)];
                    const bool cheaper =
                        ta.tStates < tb.tStates || (ta.tStates == tb.tStates && ta.bytes < tb.bytes);
                    const bool sameCost = ta.tStates == tb.tStates && ta.bytes == tb.bytes;
                    if (farthestFirst) {
                        return na > nb || (na == nb && cheaper);
                    }
                    return cheaper || (sameCost && na > nb);
                };
                chosen = 0;
                for (int p = 1; p < 3; ++p) {
                    if (better(p, chosen)) {
                        chosen = p;
                    }
                }
                const PairLoad& load = loads[static_cast<std::size_t>(chosen)];
                add(load.first);
                add(load.second);
                regs[static_cast<std::size_t>(2 * chosen)] = word.word >> 8;
                regs[static_cast<std::size_t>(2 * chosen + 1)] = word.word & 0xFF;
            }
            add(kPushRr, static_cast<std::uint8_t>(chosen), 0);
            nextUse[static_cast<std::size_t>(chosen)] = nextOfSame[i];
            sp = word.address;
        }
        add(kPushExit, 0, 0);
    }

    RoutineCost cost;

private:
    static constexpr std::uint8_t kNothing = 0xFF;  // an Op of this kind is no instruction

    static Timing timing(const Op& op) { return op.kind == kNothing ? Timing{0, 0} : kTimings[op.kind]; }
    static Timing plus(Timing a, Timing b) {
        return {static_cast<std::uint8_t>(a.tStates + b.tStates),
                static_cast<std::uint8_t>(a.bytes + b.bytes)};
    }

    int heldRegister(int value) const {
        for (int r = 0; r < kHeldRegisters; ++r) {
            if (heldValues[static_cast<std::size_t>(r)] == value) {
                return r;
            }
        }
        return kUnknown;
    }

    static int pairWord(const std::array<int, 8>& regs, int pair) {
        const int high = regs[static_cast<std::size_t>(2 * pair)];
        const int low = regs[static_cast<std::size_t>(2 * pair + 1)];
        return high == kUnknown || low == kUnknown ? kUnknown : high << 8 | low;
    }

    // The cheapest instruction that brings register reg from what it holds to a value: none, INC,
    // DEC, a copy of another register (not `besides`) or LD r,n.
    static Op registerLoad(const std::array<int, 8>& regs, std::uint8_t reg, int value, int besides) {
        const int holds = regs[reg];
        if (holds == value) {
            return {kNothing, 0, 0};
        }
        if (holds != kUnknown && value == ((holds + 1) & 0xFF)) {
            return {kIncR, reg, 0};
        }
        if (holds != kUnknown && value == ((holds - 1) & 0xFF)) {
            return {kDecR, reg, 0};
        }
        for (int source : {0, 1, 2, 3, 4, 5, 7}) {
            if (source != reg && source != besides && regs[static_cast<std::size_t>(source)] == value) {
                return {kLdRR, reg, static_cast<std::uint16_t>(source)};
            }
        }
        return {kLdRN, reg, static_cast<std::uint16_t>(value)};
    }

    struct PairLoad {
        Op first;
        Op second;
        Timing cost;
    };

    // The cheapest instructions that load a pair (0 BC, 1 DE, 2 HL) with a word: one half, both in an
    // order that reads a half before it is written, or LD rr,nn.
    static PairLoad pairLoad(const std::array<int, 8>& regs, int pair, int word) {
        const auto high = static_cast<std::uint8_t>(2 * pair);
        const auto low = static_cast<std::uint8_t>(2 * pair + 1);
        Op highOp = registerLoad(regs, high, word >> 8, kUnknown);
        Op lowOp = registerLoad(regs, low, word & 0xFF, kUnknown);
        const bool highReadsLow = highOp.kind == kLdRR && highOp.operand == low;
        const bool lowReadsHigh = lowOp.kind == kLdRR && lowOp.operand == high;
        PairLoad load{highOp, lowOp, plus(timing(highOp), timing(lowOp))};
        if (highReadsLow && lowReadsHigh) {
            lowOp = registerLoad(regs, low, word & 0xFF, high);
            load = {highOp, lowOp, plus(timing(highOp), timing(lowOp))};
        } else if (lowReadsHigh) {
            load = {lowOp, highOp, load.cost};
        }
        const Timing whole = kTimings[kLdRrNn];
        if (whole.tStates < load.cost.tStates ||
            (whole.tStates == load.cost.tStates && whole.bytes < load.cost.bytes)) {
            return {Op{kLdRrNn, static_cast<std::uint8_t>(pair), static_cast<std::uint16_t>(word)},
                    Op{kNothing, 0, 0}, whole};
        }
        return load;
    }

    void copyRegisters(const Planner& other) {
        heldInA = other.heldInA;
        hlValue = other.hlValue;
        heldValues = other.heldValues;
    }

    // The cheapest way to bring one half of HL (reg: H or L) from what it holds to a value (nothing
    // when it holds it already): INC or DEC, a copy of a held register or of A, or LD r,n.
    Op halfLoad(std::uint8_t reg, int holds, int value) const {
        std::array<int, 8> regs{};
        std::copy(heldValues.begin(), heldValues.end(), regs.begin());
        regs[kRegH] = regs[kRegL] = regs[6] = kUnknown;  // the other half may be loaded too: no source
        regs[reg] = holds;
        regs[kRegA] = heldInA;
        return registerLoad(regs, reg, value, kUnknown);
    }

    // The cheapest instructions that load HL with a value: one half, both, or LD HL,nn.
    std::array<Op, 2> hlLoad(int value) const {
        const int holdsHigh = hlValue == kUnknown ? kUnknown : hlValue >> 8;
        const int holdsLow = hlValue == kUnknown ? kUnknown : hlValue & 0xFF;
        const std::array<Op, 2> halves = {halfLoad(kRegH, holdsHigh, value >> 8),
                                          halfLoad(kRegL, holdsLow, value & 0xFF)};
        const Timing byHalves = plus(timing(halves[0]), timing(halves[1]));
        const Timing whole = kTimings[kLdRrNn];
        if (byHalves.tStates < whole.tStates ||
            (byHalves.tStates == whole.tStates && byHalves.bytes <= whole.bytes)) {
            return halves;
        }
        return {Op{kLdRrNn, kPairHl, static_cast<std::uint16_t>(value)}, Op{kNothing, 0, 0}};
    }

    // The cheapest instruction that brings HL to the address (none when it is there already).
    Op hlMove(std::uint16_t address) const {
        if (hlValue == address) {
            return {kNothing, 0, 0};
        }
        if (hlValue == kUnknown) {
            return {kLdRrNn, kPairHl, address};
        }
        const int high = hlValue >> 8;
        const int low = hlValue & 0xFF;
        const int toHigh = address >> 8;
        const int toLow = address & 0xFF;
        if (toHigh == high) {
            if (toLow == low + 1) {
                return {kIncR, kRegL, 0};
            }
            if (toLow == low - 1) {
                return {kDecR, kRegL, 0};
            }
            return {kLdRN, kRegL, static_cast<std::uint16_t>(toLow)};
        }
        if (toLow == low) {
            if (toHigh == high + 1) {
                return {kIncR, kRegH, 0};
            }
            if (toHigh == high - 1) {
                return {kDecR, kRegH, 0};
            }
            return {kLdRN, kRegH, static_cast<std::uint16_t>(toHigh)};
        }
        if (address == hlValue + 1) {
            return {kIncHl, 0, 0};  // across a 256-byte boundary
        }
        if (address == hlValue - 1) {
            return {kDecHl, 0, 0};
        }
        return {kLdRrNn, kPairHl, address};
    }

    // The cheapest instruction that puts the value into A (none when it is there already). INC A
    // and DEC A carry the new value of A as their operand, for the text's comment.
    Op aSet(int value) const {
        if (heldInA == value) {
            return {kNothing, 0, 0};
        }
        if (value == 0) {
            return {kXorA, 0, 0};
        }
        const int heldIn = heldRegister(value);
        if (heldIn != kUnknown) {
            return {kLdAR, static_cast<std::uint8_t>(heldIn), 0};
        }
        if (heldInA != kUnknown && value == ((heldInA + 1) & 0xFF)) {
            return {kIncR, kRegA, static_cast<std::uint16_t>(value)};
        }
        if (heldInA != kUnknown && value == ((heldInA - 1) & 0xFF)) {
            return {kDecR, kRegA, static_cast<std::uint16_t>(value)};
        }
        return {kLdRN, kRegA, static_cast<std::uint16_t>(value)};
    }

    void add(std::uint8_t kind, std::uint8_t reg, std::uint16_t operand) { add(Op{kind, reg, operand}); }
    void add(const Op& op) {
        if (op.kind == kNothing) {
            return;
        }
        cost.tStates += kTimings[op.kind].tStates;
        cost.bytes += kTimings[op.kind].bytes;
        if (written != nullptr) {
            written->push_back(op);
        }
    }

    std::vector<Op>* written;
    bool hlFirst;
    int heldInA = kUnknown;
    int hlValue = kUnknown;
    std::array<int, kHeldRegisters> heldValues{kUnknown, kUnknown, kUnknown, kUnknown};
};

RoutineCost defaultRoutineCost(std::size_t storeCount) {
    // XOR A and 255 INC A at 4 T-states and 1 byte each, 13 and 3 per LD (nn),A, 10 and 1 for the RET.
    return {1034 + 13 * static_cast<std::int64_t>(storeCount), pairSize(storeCount)};
}

// The search for one pair's plan: the stores split between plain stores and pushed words, and the
// candidates costed exactly. Its scratch vectors are the routine's, kept from pair to pair.
class FastRoutine::Search {
public:
    // What one candidate is: which stretches are pushed (those of at least minimumRun bytes), how many
    // values are held, whether the stores of the values that are not held follow in value order after
    // the held ones (in address order) or all go in address order, which way a store goes on a tie,
    // the rule for pairing stores, and which pair a pushed word is loaded into.
    struct Candidate {
        std::size_t minimumRun = kNoPush;
        int held = 0;
        bool valuesAfter = false;
        bool preferHl = false;
        PairStores pairs = PairStores::Never;
        bool farthestFirst = false;
    };

    Search(FastRoutine& routine, const std::vector<Store>& stores)
        : owner(routine), byAddress(stores), defaultCost(defaultRoutineCost(stores.size())) {
        std::sort(byAddress.begin(), byAddress.end(),
                  [](const Store& a, const Store& b) { return a.address < b.address; });
        findRuns();
    }

    // Every combination of the stores' choices without PUSH; then, for each shortest pushed stretch,
    // the held values, their order and the pair rule with the other choices as they came out best
    // without PUSH; then those too for the best with PUSH. False when no candidate is within the
    // default form's bytes.
    bool searchBest() {
        split(kNoPush);
        for (int held = 0; held <= std::min(kHeldRegisters, distinct); ++held) {
            for (bool valuesAfter : {true, false}) {
                for (bool preferHl : {true, false}) {
                    for (PairStores pairs :
                         {PairStores::Never, PairStores::WhenCheaper, PairStores::Always}) {
                        consider({kNoPush, held, valuesAfter, preferHl, pairs, false});
                    }
                }
            }
        }
        const Candidate withoutPush = best;
        std::size_t lastPushed = 0;
        for (std::size_t minimumRun : kMinimumRuns) {
            std::size_t pushedBytes = 0;
            for (const Run& r : runs) {
                pushedBytes += r.length >= minimumRun ? r.length : 0;
            }
            if (pushedBytes == 0 || pushedBytes == lastPushed) {
                continue;  // nothing pushed, or the same stretches as the length before
            }
            lastPushed = pushedBytes;
            split(minimumRun);
            for (int held = 0; held <= std::min(kHeldRegisters, distinct); ++held) {
                for (bool valuesAfter : {true, false}) {
                    for (bool farthestFirst : {true, false}) {
                        consider({minimumRun, held, valuesAfter, withoutPush.preferHl, withoutPush.pairs,
                                  farthestFirst});
                    }
                }
            }
        }
        if (found && best.minimumRun != kNoPush) {
            const Candidate pushing = best;
            for (bool preferHl : {true, false}) {
                for (PairStores pairs : {PairStores::Never, PairStores::WhenCheaper, PairStores::Always}) {
                    Candidate c = pushing;
                    c.preferHl = preferHl;
                    c.pairs = pairs;
                    consider(c);
                }
            }
        }
        return found;
    }

    // Costs a candidate; records its instructions when given a list.
    RoutineCost run(const Candidate& c, std::vector<Op>* out) {
        if (splitFor != c.minimumRun) {
            split(c.minimumRun);
        }
        order(c.held, c.valuesAfter);
        const std::vector<Store>& ordered = owner.orderedStores;
        Planner planner(out, c.preferHl);
        planner.hold(ranked, c.held);
        for (std::size_t s = 0; s < ordered.size(); ++s) {
            const Store& store = ordered[s];
            if (s + 1 < ordered.size() && ordered[s + 1].address == store.address + 1 &&
                planner.storePair(store.value, ordered[s + 1].value, store.address, c.pairs)) {
                ++s;
                continue;
            }
            planner.store(store.value, store.address);
        }
        if (owner.pushWords.empty()) {
            planner.finish();
        } else {
            planner.pushSection(owner.pushWords, owner.nextSame, c.farthestFirst);
        }
        return planner.cost;
    }

    Candidate best;
    RoutineCost bestCost;

private:
    // A stretch of adjacent addresses PUSH could write: the even number of bytes at the top of it (the
    // lowest byte of an odd stretch is left to the stores), as [first, first + length) of byAddress.
    struct Run {
        std::size_t first;
        std::size_t length;
    };

    void findRuns() {
        for (std::size_t start = 0; start < byAddress.size();) {
            std::size_t end = start + 1;
            while (end < byAddress.size() && byAddress[end].address == byAddress[end - 1].address + 1) {
                ++end;
            }
            const std::size_t even = (end - start) & ~std::size_t{1};
            if (even > 0) {
                runs.push_back({end - even, even});
            }
            start = end;
        }
    }

    void consider(const Candidate& c) {
        const RoutineCost cost = run(c, nullptr);
        if (cost.bytes > defaultCost.bytes) {
            return;
        }
        if (!found || cost.tStates < bestCost.tStates ||
            (cost.tStates == bestCost.tStates && cost.bytes < bestCost.bytes)) {
            found = true;
            best = c;
            bestCost = cost;
        }
    }

    // Splits the stores between the pushed words (the stretches from the highest down, each from its
    // top) and the rest, links each pushed word to the next of the same value, and ranks the rest's
    // values by how often they are stored, the most common first (the lower on a tie).
    void split(std::size_t minimumRun) {
        splitFor = minimumRun;
        std::vector<Store>& normal = owner.normalStores;
        std::vector<PushWord>& words = owner.pushWords;
        normal.clear();
        words.clear();
        pushed.assign(byAddress.size(), false);
        for (auto r = runs.rbegin(); r != runs.rend(); ++r) {
            for (std::size_t i = r->first + r->length; r->length >= minimumRun && i > r->first; i -= 2) {
                pushed[i - 1] = pushed[i - 2] = true;
                words.push_back(
                    {byAddress[i - 2].address, byAddress[i - 1].value << 8 | byAddress[i - 2].value});
            }
        }
        for (std::size_t i = 0; i < byAddress.size(); ++i) {
            if (!pushed[i]) {
                normal.push_back(byAddress[i]);
            }
        }
        byWord.resize(words.size());
        for (std::uint32_t i = 0; i < byWord.size(); ++i) {
            byWord[i] = i;
        }
        std::stable_sort(byWord.begin(), byWord.end(), [&words](std::uint32_t a, std::uint32_t b) {
            return words[a].word < words[b].word;
        });
        owner.nextSame.assign(words.size(), static_cast<std::uint32_t>(words.size()));
        for (std::size_t k = 0; k + 1 < byWord.size(); ++k) {
            if (words[byWord[k]].word == words[byWord[k + 1]].word) {
                owner.nextSame[byWord[k]] = byWord[k + 1];
            }
        }
        std::array<int, 256> counts{};
        for (const Store& store : normal) {
            ++counts[store.value];
        }
        for (int v = 0; v < 256; ++v) {
            ranked[static_cast<std::size_t>(v)] = v;
        }
        std::stable_sort(ranked.begin(), ranked.end(), [&counts](int a, int b) {
            return counts[static_cast<std::size_t>(a)] > counts[static_cast<std::size_t>(b)];
        });
        distinct = static_cast<int>(std::count_if(counts.begin(), counts.end(), [](int c) { return c > 0; }));
    }

    // The plain stores in address order, or the held values' first and the rest after in value order.
    void order(int held, bool valuesAfter) {
        std::vector<Store>& ordered = owner.orderedStores;
        ordered = owner.normalStores;
        if (valuesAfter) {
            const auto heldEnd = ranked.begin() + held;
            const auto isHeld = [&](const Store& s) {
                return std::find(ranked.begin(), heldEnd, s.value) != heldEnd;
            };
            const auto rest = std::stable_partition(ordered.begin(), ordered.end(), isHeld);
            std::stable_sort(rest, ordered.end(),
                             [](const Store& a, const Store& b) { return a.value < b.value; });
        }
    }

    FastRoutine& owner;
    std::vector<Store> byAddress;
    std::vector<Run> runs;
    std::vector<bool> pushed;
    std::vector<std::uint32_t> byWord;
    std::array<int, 256> ranked{};
    int distinct = 0;
    std::size_t splitFor = 0;
    RoutineCost defaultCost;
    bool found = false;
};

void FastRoutine::plan(const std::vector<Store>& stores) {
    givenStores = stores;
    const RoutineCost defaultCost = defaultRoutineCost(stores.size());
    Search search(*this, stores);
    const bool found = search.searchBest();
    instructions.clear();
    defaultChosen = !found || search.bestCost.tStates > defaultCost.tStates;
    if (defaultChosen) {
        plannedCost = defaultCost;
        return;
    }
    plannedCost = search.run(search.best, &instructions);
}

void FastRoutine::emitBin(std::vector<std::uint8_t>& code) const {
    if (defaultChosen) {
        palomir::emitBin(givenStores, code);
        return;
    }
    code.clear();
    code.reserve(static_cast<std::size_t>(plannedCost.bytes));
    for (const Op& op : instructions) {
        const auto low = static_cast<std::uint8_t>(op.operand & 0xFF);
        const auto high = static_cast<std::uint8_t>(op.operand >> 8);
        switch (op.kind) {
            case kLdRN:
                code.insert(code.end(), {static_cast<std::uint8_t>(0x06 | op.reg << 3), low});
                break;
            case kLdRrNn:
                code.insert(code.end(), {static_cast<std::uint8_t>(0x01 | op.reg << 4), low, high});
                break;
            case kLdHlR:
                code.push_back(static_cast<std::uint8_t>(0x70 | op.reg));
                break;
            case kLdHlN:
                code.insert(code.end(), {0x36, low});
                break;
            case kLdAR:
                code.push_back(static_cast<std::uint8_t>(0x78 | op.reg));
                break;
            case kIncR:
                code.push_back(static_cast<std::uint8_t>(0x04 | op.reg << 3));
                break;
            case kDecR:
                code.push_back(static_cast<std::uint8_t>(0x05 | op.reg << 3));
                break;
            case kIncHl:
                code.push_back(0x23);
                break;
            case kDecHl:
                code.push_back(0x2B);
                break;
            case kXorA:
                code.push_back(kOpXorA);
                break;
            case kLdNnA:
                code.insert(code.end(), {kOpLdNnA, low, high});
                break;
            case kRet:
                code.push_back(kOpRet);
                break;
            case kLdRR:
                code.push_back(static_cast<std::uint8_t>(0x40 | op.reg << 3 | op.operand));
                break;
            case kLdNnHl:
                code.insert(code.end(), {0x22, low, high});
                break;
            case kPushRr:
                code.push_back(static_cast<std::uint8_t>(0xC5 | op.reg << 4));
                break;
            case kLdSpNn:
                code.insert(code.end(), {0x31, low, high});
                break;
            case kDecSp:
                code.push_back(0x3B);
                break;
            case kPushEntry:
                code.insert(code.end(),
                            {0xED, 0x57, 0xF5, 0xED, 0x57, 0xF3, 0xF5, 0xDD, 0x21, 0x00, 0x00, 0xDD, 0x39});
                break;
            case kPushExit:
                code.insert(code.end(), {0xDD, 0xF9, 0xE1, 0xC1, 0x7D, 0xB1, 0xE6, 0x04, 0x20, 0x03, 0xED,
                                         0x57, 0xC9, 0xFB, 0xC9});
                break;
        }
    }
}

namespace {

void appendHex(std::string& text, unsigned value, int digits) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    text += '$';
    for (int d = digits - 1; d >= 0; --d) {
        text += kHexDigits[(value >> (4 * d)) & 0xF];
    }
}

constexpr std::array<const char*, 8> kRegisterNames = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
constexpr std::array<const char*, 3> kPairNames = {"bc", "de", "hl"};

// The text of the push section's instructions (kinds kPushRr to kPushExit).
void appendPushText(std::string& text, std::uint8_t kind, std::uint8_t reg, std::uint16_t operand) {
    switch (kind) {
        case kPushRr:
            text += " push ";
            text += kPairNames[reg];
            break;
        case kLdSpNn:
            text += " ld sp,";
            appendHex(text, operand, 4);
            break;
        case kDecSp:
            text += " dec sp";
            break;
        case kPushEntry:
            text += " ld a,i\r\n push af\r\n ld a,i\r\n di\r\n push af\r\n ld ix,$0000\r\n add ix,sp";
            break;
        case kPushExit:
            // The jump skips LD A,I and RET to the EI: from its own address, 2 + 2 + 1 bytes on.
            text +=
                " ld sp,ix\r\n pop hl\r\n pop bc\r\n ld a,l\r\n or c\r\n and $04\r\n jr nz,$+5\r\n"
                " ld a,i\r\n ret\r\n ei\r\n ret";
            break;
        default:
            break;
    }
}

}  // namespace

void FastRoutine::emitInc(std::string& text) const {
    if (defaultChosen) {
        palomir::emitInc(givenStores, text);
        return;
    }
    text.clear();
    text.reserve(instructions.size() * 12);
    for (const Op& op : instructions) {
        switch (op.kind) {
            case kLdRN:
                text += " ld ";
                text += kRegisterNames[op.reg];
                text += ',';
                appendHex(text, op.operand, 2);
                break;
            case kLdRrNn:
                text += " ld ";
                text += kPairNames[op.reg];
                text += ',';
                appendHex(text, op.operand, 4);
                break;
            case kLdHlR:
                text += " ld(hl),";
                text += kRegisterNames[op.reg];
                break;
            case kLdHlN:
                text += " ld(hl),";
                appendHex(text, op.operand, 2);
                break;
            case kLdAR:
                text += " ld a,";
                text += kRegisterNames[op.reg];
                break;
            case kIncR:
            case kDecR:
                text += op.kind == kIncR ? " inc " : " dec ";
                text += kRegisterNames[op.reg];
                if (op.reg == kRegA) {
                    // As in the default form, the comment holds the value A now has.
                    char digits[4];
                    const auto end = std::to_chars(digits, digits + sizeof digits, op.operand).ptr;
                    text += ';';
                    text.append(digits, end);
                }
                break;
            case kIncHl:
            case kDecHl:
            case kXorA:
            case kRet:
                text += op.kind == kIncHl   ? " inc hl"
                        : op.kind == kDecHl ? " dec hl"
                        : op.kind == kXorA  ? " xor a"
                                            : " ret";
                break;
            case kLdNnA:
                text += " ld(";
                appendHex(text, op.operand, 4);
                text += "),a";
                break;
            case kLdRR:
                text += " ld ";
                text += kRegisterNames[op.reg];
                text += ',';
                text += kRegisterNames[op.operand];
                break;
            case kLdNnHl:
                text += " ld(";
                appendHex(text, op.operand, 4);
                text += "),hl";
                break;
            case kPushRr:
            case kLdSpNn:
            case kDecSp:
            case kPushEntry:
            case kPushExit:
                appendPushText(text, op.kind, op.reg, op.operand);
                break;
        }
        text += "\r\n";
    }
}

}  // namespace palomir
