/*
 * Keeps one selection flag per panel row. Lookups and changes first check the row against Count(),
 * and both forms of SelectedRows walk the rows in order and stop at the limit.
 */
#include "panels/UnitSelection.h"

#include <algorithm>

bool UnitSelection::IsSelected(int row) const
{
    return row >= 0 && row < Count() && m_rows[std::size_t(row)].selected;
}

void UnitSelection::Select(int row, bool on)
{
    if (row >= 0 && row < Count())
        m_rows[std::size_t(row)].selected = on;
}

void UnitSelection::SelectAll(bool on)
{
    for (Row& row : m_rows)
        row.selected = on;
}

int UnitSelection::SelectedCount() const
{
    int n = 0;
    for (const Row& row : m_rows)
        n += row.selected ? 1 : 0;
    return n;
}

std::vector<int> UnitSelection::SelectedRows(int limit) const
{
    // A negative limit gives an empty buffer; otherwise the buffer is sized to the limit, then cut
    // to the number written.
    std::vector<int> rows(std::size_t(std::max(limit, 0)));
    rows.resize(std::size_t(SelectedRows(rows.data(), limit)));
    return rows;
}

int UnitSelection::SelectedRows(int* rows, int limit) const
{
    int n = 0;
    for (int i = 0; i < Count() && n < limit; ++i)
        if (m_rows[std::size_t(i)].selected)
            rows[n++] = i;
    return n;
}
