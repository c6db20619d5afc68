#pragma once

// Text tables for the human-readable printers: rows are collected first, each cell
// measured as it arrives (characters of UTF-8 text, not bytes), and the whole table is
// written at the end, framed or not. Cells are plain strings or coloured strings; a
// coloured cell writes its text in its colour and its padding plain.

#include "lib/src/color.hpp"

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace DeployerClient { namespace Util {

template <typename T>
class TableWriter {
public:
    TableWriter() = default;

    // Puts the row in front of all rows and marks it as the header.
    // Throws std::logic_error for a second header or a row of the wrong size.
    TableWriter& insertHeader(const std::vector<T>& row);

    // Appends a row. Throws std::logic_error when the row's size differs from the
    // number of columns, which the first row added fixes (and which must not be 0).
    TableWriter& addRow(const std::vector<T>& row);

    // Inserts before the row at `position` (the header counts as row 0); a negative
    // position counts from the end: -1 appends, -2 inserts before the last row.
    // Throws std::out_of_range for a position outside 0..rows or -1..-(rows + 1), and
    // std::logic_error as addRow does.
    TableWriter& insertRow(int position, const std::vector<T>& row);

    // Writes the table; nothing at all when it has no rows. Every cell, the last one
    // included, is filled with blanks to its column's width plus `pad` (a negative pad
    // counts as 0). Framed: "| a | b |" rows between "+-...-+" lines; unframed: the
    // header, when there is one, is underlined with "-".
    void write(std::ostream& out, bool framed, int pad) const;
    void write(std::ostream& out, int pad) const;

private:
    using row_type = std::vector<std::pair<T, size_t>>;

    void insertMeasuredRow(size_t index, const std::vector<T>& row);

    std::vector<row_type> rows_;
    std::vector<size_t> max_lens_;
    bool has_header_ = false;
};

extern template class TableWriter<std::string>;
extern template class TableWriter<Color::colored_string>;

}}  // namespace DeployerClient::Util
