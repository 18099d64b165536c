#pragma once

#include <cstdint>
#include <initializer_list>

// The held input states, in the order of the rows of the key binding table.
// clang-format off
enum TDXInputState {
    DirUp, DirDown, DirLeft, DirRight,
    InputButton1, InputButton2, InputButton3, InputButton4,
    InputButton5, InputButton6, InputButton7, InputButton8,
    InputButton9, InputButton10, InputButton11, InputButton12,
    InputButton13, InputButton14, InputButton15, InputButton16,
    InputButton17, InputButton18, InputButton19, InputButton20,
    InputButton21, InputButton22, InputButton23, InputButton24,
    InputButton25, InputButton26, InputButton27, InputButton28,
    InputButton29, InputButton30, InputButton31, InputButton32,
};
// clang-format on

inline constexpr int InputStateCount = InputButton32 + 1;

// A set of input states: one bit per state, so that building it once per
// frame never allocates.
class TDXInputStates {
public:
    constexpr TDXInputStates() = default;
    constexpr TDXInputStates(std::initializer_list<TDXInputState> states)
    {
        for (TDXInputState s : states)
            insert(s);
    }

    constexpr bool contains(TDXInputState s) const { return bits_ & bitOf(s); }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr void insert(TDXInputState s) { bits_ |= bitOf(s); }
    constexpr void clear() { bits_ = 0; }
    constexpr TDXInputStates &operator|=(const TDXInputStates &other)
    {
        bits_ |= other.bits_;
        return *this;
    }
    constexpr bool operator==(const TDXInputStates &) const = default;

private:
    static constexpr std::uint64_t bitOf(TDXInputState s) { return std::uint64_t{1} << s; }

    std::uint64_t bits_ = 0;
};
