/*
 * Implements TableWriter for plain and coloured cells. Each insertion checks the row's size,
 * measures every cell's text with utf8_length, raises the per-column maxima and stores each cell
 * with its length, so write needs no second pass over the text. write then emits the optional
 * frame lines, the header with its separator line and the body rows, padding each cell to its
 * column maximum plus pad. The explicit instantiations at the end match the extern declarations,
 * so only the std::string and colored_string forms exist.
 */
#include "lib/src/table_writer.hpp"

#include "lib/src/util.hpp"

#include <stdexcept>

namespace DeployerClient { namespace Util {

namespace {

// These overloads give insertMeasuredRow the text to measure for either cell type; a coloured cell
// is measured by its text field only.
const std::string& cell_text(const std::string& cell) { return cell; }
const std::string& cell_text(const Color::colored_string& cell) { return cell.text; }

struct line_pieces {
    std::string left;
    std::string between;
    std::string right;
};

// A negative pad is clamped to 0 before the cast, so it cannot wrap to a huge size_t. Example:
// width 5 with pad 2 gives 7; width 5 with pad -3 gives 5.
size_t padded_width(size_t width, int pad) { return width + static_cast<size_t>(pad < 0 ? 0 : pad); }

// left, (width + pad) fillers per column with `between` after all but the last, right.
void write_line(std::ostream& out, const line_pieces& pieces, char filler,
                const std::vector<size_t>& widths, int pad)
{
    out << pieces.left;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (i > 0) {
            out << pieces.between;
        }
        out << std::string(padded_width(widths[i], pad), filler);
    }
    out << pieces.right << '\n';
}

}  // namespace

template <typename T>
TableWriter<T>& TableWriter<T>::insertHeader(const std::vector<T>& row)
{
    if (has_header_) {
        throw std::logic_error("TableWriter: the table already has a header");
    }
    insertMeasuredRow(0, row);
    has_header_ = true;
    return *this;
}

template <typename T>
TableWriter<T>& TableWriter<T>::addRow(const std::vector<T>& row)
{
    insertMeasuredRow(rows_.size(), row);
    return *this;
}

template <typename T>
TableWriter<T>& TableWriter<T>::insertRow(int position, const std::vector<T>& row)
{
    auto count = static_cast<long long>(rows_.size());
    // Negative positions count from the end, and the arithmetic is done in long long so count + 1
    // + position cannot wrap. Example with 3 rows: -1 gives 3 (append), -2 gives 2, -4 gives 0,
    // and -5 gives -1, which is refused.
    long long index = position >= 0 ? position : count + 1 + position;
    if (index < 0 || index > count) {
        throw std::out_of_range("TableWriter: row position " + std::to_string(position) +
                                " is outside a table of " + std::to_string(count) + " rows");
    }
    insertMeasuredRow(static_cast<size_t>(index), row);
    return *this;
}

template <typename T>
void TableWriter<T>::insertMeasuredRow(size_t index, const std::vector<T>& row)
{
    // Checked before anything changes, so a refused row leaves the table as it was.
    if (rows_.empty()) {
        if (row.empty()) {
            throw std::logic_error("TableWriter: the first row must have at least one cell");
        }
    } else if (row.size() != max_lens_.size()) {
        throw std::logic_error("TableWriter: a row of " + std::to_string(row.size()) +
                               " cells in a table of " + std::to_string(max_lens_.size()) +
                               " columns");
    }

    // Each cell is stored paired with its measured length, which write later subtracts from the
    // padded column width.
    row_type measured;
    measured.reserve(row.size());
    for (const auto& cell : row) {
        measured.emplace_back(cell, utf8_length(cell_text(cell)));
    }
    if (rows_.empty()) {
        // The first row fixes the column count. max_lens_ is sized only here, after the checks
        // above have passed, so the loop below can index it for every cell.
        max_lens_.assign(row.size(), 0);
    }
    for (size_t i = 0; i < measured.size(); ++i) {
        if (measured[i].second > max_lens_[i]) {
            max_lens_[i] = measured[i].second;
        }
    }
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(index), std::move(measured));
}

template <typename T>
void TableWriter<T>::write(std::ostream& out, bool framed, int pad) const
{
    if (rows_.empty()) {
        return;
    }
    const line_pieces pieces = framed ? line_pieces{"| ", " | ", " |"} : line_pieces{"", "", ""};
    auto frame_line = [&] {
        if (framed) {
            write_line(out, {"+-", "-+-", "-+"}, '-', max_lens_, pad);
        }
    };
    auto write_row = [&](const row_type& row) {
        out << pieces.left;
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) {
                out << pieces.between;
            }
            // The padding is written after the cell and separately from it, so a coloured cell's
            // padding stays plain. padded_width is at least the column maximum, and that maximum
            // is at least this cell's length, so the subtraction cannot underflow. Example:
            // maximum 5, pad 1 and cell length 3 give 3 blanks.
            out << row[i].first;
            out << std::string(padded_width(max_lens_[i], pad) - row[i].second, ' ');
        }
        out << pieces.right << std::endl;
    };

    frame_line();
    auto row = rows_.begin();
    // insertHeader puts the header at index 0, so it is written first and followed by its
    // separator. Unframed, the separator is dashes for each column with nothing between them:
    // widths 3 and 4 with pad 1 give nine dashes.
    if (has_header_) {
        write_row(*row++);
        if (framed) {
            frame_line();
        } else {
            write_line(out, {"", "", ""}, '-', max_lens_, pad);
        }
    }
    for (; row != rows_.end(); ++row) {
        write_row(*row);
    }
    frame_line();
}

template <typename T>
void TableWriter<T>::write(std::ostream& out, int pad) const
{
    // The two-argument form always writes the table unframed.
    write(out, false, pad);
}

template class TableWriter<std::string>;
template class TableWriter<Color::colored_string>;

}}  // namespace DeployerClient::Util
