#pragma once

// The rows of a form's drop list of an enumeration, each row keyed by the
// value it stands for. The list shows the labels in the table's order; a
// packet's value is found by its key and a selected row gives its key back,
// so a label never stands for a value by where it sits in a list.

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename Enum>
struct EnumLabel {
    Enum value;
    const char* label;
};

// The list's rows, in the table's order.
template <typename Enum, std::size_t N>
std::vector<const char*> labelsOf(const EnumLabel<Enum> (&table)[N])
{
    std::vector<const char*> labels;
    labels.reserve(N);
    for (const EnumLabel<Enum>& row : table)
        labels.push_back(row.label);
    return labels;
}

// The row of `value`; -1 (no row selected) for a value without a row.
template <typename Enum, std::size_t N>
int rowOf(const EnumLabel<Enum> (&table)[N], std::int32_t value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::int32_t>(table[i].value) == value)
            return static_cast<int>(i);
    return -1;
}

// The value of row `row`; -1 when no row is selected (or there is no such row).
template <typename Enum, std::size_t N>
std::int32_t valueOfRow(const EnumLabel<Enum> (&table)[N], int row)
{
    if (row < 0 || row >= static_cast<int>(N))
        return -1;
    return static_cast<std::int32_t>(table[row].value);
}
