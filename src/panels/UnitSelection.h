#pragma once

#include <string>
#include <vector>

// The units selected in the hex panel: one row per counter of the panel's hex, in
// the order of the hex's counter list (row 0 = the top of the stack), each with
// the counter's item name and whether it is selected. The command layers read
// the selected rows from here; only the panel changes them.
class UnitSelection
{
  public:
    // The most rows a command reads at a time, and the most the panel reads.
    static constexpr int kCommandRows = 128;
    static constexpr int kPanelRows = 256;

    // No rows.
    void Reset() { m_rows.clear(); }
    void AddRow(std::string name) { m_rows.push_back({std::move(name), false}); }
    int Count() const { return int(m_rows.size()); }
    const std::string& Name(int row) const { return m_rows[std::size_t(row)].name; }

    // Rows outside the list are never selected and ignore changes.
    bool IsSelected(int row) const;
    void Select(int row, bool on);
    void Flip(int row) { Select(row, !IsSelected(row)); }
    void SelectAll(bool on);
    int SelectedCount() const;
    // The selected rows in row order, at most `limit` of them.
    std::vector<int> SelectedRows(int limit = kCommandRows) const;
    // The same into a buffer of `limit` rows; answers how many were written.
    int SelectedRows(int* rows, int limit) const;

  private:
    struct Row {
        std::string name;
        bool selected;
    };
    std::vector<Row> m_rows;
};
