#pragma once

#include <cstdint>
#include <streambuf>

// A read-only stream buffer set over another one: every character passes through
// unchanged, one at a time, while lines, columns and characters are counted, so
// that a reader that fails can name the line where the trouble was noticed. Lines
// end at a line feed; a carriage return before it is an ordinary character, so
// files with and without carriage returns count alike.
//
// The source is not owned and must outlive this buffer. Seeking is supported only
// back to the start.
class CountingStreamBuffer : public std::streambuf
{
  public:
    // `first_line` is the number of the line the source starts in, for text that
    // continues a file read before (1 for a whole file).
    explicit CountingStreamBuffer(std::streambuf* source, std::int64_t first_line = 1);

    // The line being read, counted from 1. Counts are 64-bit: a stream of more
    // than 2^31 lines still names the right one.
    std::int64_t Line() const { return m_line; }
    // The first line whose end was read while the read-error flag was set; 0 when none.
    std::int64_t ErrorLine() const { return m_error_line; }
    // Characters taken in the current line.
    std::int64_t Column() const { return m_column; }
    // Characters taken in all.
    std::int64_t Count() const { return m_count; }
    // The line a failed read reports: the one recorded with the error, else the current one.
    std::int64_t ReportLine() const { return m_error_line != 0 ? m_error_line : m_line; }

  protected:
    int_type underflow() override;
    int_type uflow() override;
    int_type pbackfail(int_type c) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

  private:
    void ResetCounts();

    std::streambuf* m_source;
    std::int64_t m_first_line;
    std::int64_t m_line = 1;
    std::int64_t m_previous_line = 1;
    std::int64_t m_error_line = 0;
    std::int64_t m_column = 0;
    std::int64_t m_previous_column = -1; // column plus one at the last line feed, to undo a put-back line feed
    std::int64_t m_count = 0;
};
