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
    kIncR,    // INC r       04+8r        4 T, 1 byte (A, H, L)
    kDecR,    // DEC r       05+8r        4 T, 1 byte (A, H, L)
    kIncHl,   // INC HL      23           6 T, 1 byte
    kDecHl,   // DEC HL      2B           6 T, 1 byte
    kXorA,    // XOR A       AF           4 T, 1 byte
    kLdNnA,   // LD (nn),A   32 nn        13 T, 3 bytes
    kRet,     // RET         C9           10 T, 1 byte
    kLdRR,    // LD r,r'     40+8r+r'     4 T, 1 byte (r: H or L; r': B C D E A; r' is the operand)
    kLdNnHl,  // LD (nn),HL  22 nn        16 T, 3 bytes (L to nn, H to nn+1)
};

struct Timing {
    std::uint8_t tStates;
    std::uint8_t bytes;
};

// Indexed by Kind; each row as its comment above.
constexpr std::array<Timing, 14> kTimings = {{
    {7, 2},   // LD r,n
    {10, 3},  // LD rr,nn
    {7, 1},   // LD (HL),r
    {10, 2},  // LD (HL),n
    {4, 1},   // LD A,r
    {4, 1},   // INC r
    {4, 1},   // DEC r
    {6, 1},   // INC HL
    {6, 1},   // DEC HL
    {4, 1},   // XOR A
    {13, 3},  // LD (nn),A
    {10, 1},  // RET
    {4, 1},   // LD r,r'
    {16, 3},  // LD (nn),HL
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

    void copyRegisters(const Planner& other) {
        heldInA = other.heldInA;
        hlValue = other.hlValue;
        heldValues = other.heldValues;
    }

    // The cheapest way to bring one half of HL (reg: H or L) from what it holds to a value (nothing
    // when it holds it already): INC or DEC, a copy of a held register or of A, or LD r,n.
    Op halfLoad(std::uint8_t reg, int holds, int value) const {
        if (holds == value) {
            return {kNothing, 0, 0};
        }
        if (holds != kUnknown && value == ((holds + 1) & 0xFF)) {
            return {kIncR, reg, 0};
        }
        if (holds != kUnknown && value == ((holds - 1) & 0xFF)) {
            return {kDecR, reg, 0};
        }
        const int heldIn = heldRegister(value);
        if (heldIn != kUnknown) {
            return {kLdRR, reg, static_cast<std::uint16_t>(heldIn)};
        }
        if (heldInA == value) {
            return {kLdRR, reg, kRegA};
        }
        return {kLdRN, reg, static_cast<std::uint16_t>(value)};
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

void FastRoutine::plan(const std::vector<Store>& stores) {
    givenStores = stores;
    const RoutineCost defaultCost = defaultRoutineCost(stores.size());

    // The values ranked by how often they are stored, the most common first (the lower on a tie).
    std::array<int, 256> counts{};
    for (const Store& store : stores) {
        ++counts[store.value];
    }
    std::array<int, 256> ranked{};
    for (int v = 0; v < 256; ++v) {
        ranked[static_cast<std::size_t>(v)] = v;
    }
    std::stable_sort(ranked.begin(), ranked.end(), [&counts](int a, int b) {
        return counts[static_cast<std::size_t>(a)] > counts[static_cast<std::size_t>(b)];
    });
    const int distinct =
        static_cast<int>(std::count_if(counts.begin(), counts.end(), [](int c) { return c > 0; }));

    std::vector<Store> byAddress = stores;
    std::sort(byAddress.begin(), byAddress.end(),
              [](const Store& a, const Store& b) { return a.address < b.address; });

    // Each candidate: how many values are held, which way a store goes on a tie, and whether the stores of
    // the values that are not held follow in value order after the held ones (in address order), or all go in
    // address order.
    const auto order = [&](int held, bool valuesAfter) {
        orderedStores = byAddress;
        if (valuesAfter) {
            const auto isHeld = [&](const Store& s) {
                return std::find(ranked.begin(), ranked.begin() + held, s.value) != ranked.begin() + held;
            };
            const auto rest = std::stable_partition(orderedStores.begin(), orderedStores.end(), isHeld);
            std::stable_sort(rest, orderedStores.end(),
                             [](const Store& a, const Store& b) { return a.value < b.value; });
        }
    };
    const auto run = [&](int held, bool preferHl, PairStores pairs, std::vector<Op>* out) {
        Planner planner(out, preferHl);
        planner.hold(ranked, held);
        for (std::size_t s = 0; s < orderedStores.size(); ++s) {
            const Store& store = orderedStores[s];
            if (s + 1 < orderedStores.size() && orderedStores[s + 1].address == store.address + 1 &&
                planner.storePair(store.value, orderedStores[s + 1].value, store.address, pairs)) {
                ++s;
                continue;
            }
            planner.store(store.value, store.address);
        }
        planner.finish();
        return planner.cost;
    };

    int bestHeld = -1;
    bool bestValuesAfter = false;
    bool bestPreferHl = false;
    PairStores bestPairs = PairStores::Never;
    RoutineCost best;
    for (int held = 0; held <= std::min(kHeldRegisters, distinct); ++held) {
        for (bool valuesAfter : {true, false}) {
            order(held, valuesAfter);
            for (bool preferHl : {true, false}) {
                for (PairStores pairs : {PairStores::Never, PairStores::WhenCheaper, PairStores::Always}) {
                    const RoutineCost cost = run(held, preferHl, pairs, nullptr);
                    if (cost.bytes > defaultCost.bytes) {
                        continue;
                    }
                    if (bestHeld < 0 || cost.tStates < best.tStates ||
                        (cost.tStates == best.tStates && cost.bytes < best.bytes)) {
                        bestHeld = held;
                        bestValuesAfter = valuesAfter;
                        bestPreferHl = preferHl;
                        bestPairs = pairs;
                        best = cost;
                    }
                }
            }
        }
    }

    instructions.clear();
    defaultChosen = bestHeld < 0 || best.tStates > defaultCost.tStates;
    if (defaultChosen) {
        plannedCost = defaultCost;
        return;
    }
    order(bestHeld, bestValuesAfter);
    plannedCost = run(bestHeld, bestPreferHl, bestPairs, &instructions);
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

}  // namespace

void FastRoutine::emitInc(std::string& text) const {
    if (defaultChosen) {
        palomir::emitInc(givenStores, text);
        return;
    }
    static constexpr const char* kRegisterNames[] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
    static constexpr const char* kPairNames[] = {"bc", "de", "hl"};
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
                text += " inc hl";
                break;
            case kDecHl:
                text += " dec hl";
                break;
            case kXorA:
                text += " xor a";
                break;
            case kLdNnA:
                text += " ld(";
                appendHex(text, op.operand, 4);
                text += "),a";
                break;
            case kRet:
                text += " ret";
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
        }
        text += "\r\n";
    }
}

}  // namespace palomir
