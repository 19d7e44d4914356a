#include "foundation/CountingStreamBuffer.h"

#include "foundation/ReadError.h"

CountingStreamBuffer::CountingStreamBuffer(std::streambuf* source, std::int64_t first_line)
    : m_source(source), m_first_line(first_line), m_line(first_line), m_previous_line(first_line)
{
}

CountingStreamBuffer::int_type CountingStreamBuffer::underflow()
{
    return m_source->sgetc();
}

CountingStreamBuffer::int_type CountingStreamBuffer::uflow()
{
    int_type c = m_source->sbumpc();
    m_previous_line = m_line;
    if (c == '\n') {
        // The line whose end is read while a reader's error stands is where the error was noticed.
        if (_read_error && m_error_line == 0)
            m_error_line = m_line;
        ++m_line;
        m_previous_column = m_column + 1;
        m_column = -1;
    }
    ++m_column;
    ++m_count;
    return c;
}

// The counts are undone only when the source really took the character back, and
// by the character it now holds, so an unget of a line feed also steps the line back.
CountingStreamBuffer::int_type CountingStreamBuffer::pbackfail(int_type c)
{
    int_type back = traits_type::eq_int_type(c, traits_type::eof())
                        ? m_source->sungetc()
                        : m_source->sputbackc(traits_type::to_char_type(c));
    if (traits_type::eq_int_type(back, traits_type::eof()))
        return back;
    if (back == '\n') {
        --m_line;
        m_previous_line = m_line;
        m_column = m_previous_column;
        m_previous_column = 0;
    }
    --m_column;
    --m_count;
    return back;
}

void CountingStreamBuffer::ResetCounts()
{
    m_line = m_first_line;
    m_previous_line = m_first_line;
    m_column = 0;
    m_previous_column = -1;
    m_count = 0;
}

// Only a rewind to the start is supported; the error line survives it. The counts
// restart only when the source did rewind, so a failed seek leaves them true.
CountingStreamBuffer::pos_type CountingStreamBuffer::seekoff(off_type offset,
                                                             std::ios_base::seekdir direction,
                                                             std::ios_base::openmode which)
{
    if (offset != 0 || direction != std::ios_base::beg)
        return pos_type(off_type(-1));
    pos_type result = m_source->pubseekoff(0, std::ios_base::beg, which);
    if (result != pos_type(off_type(-1)))
        ResetCounts();
    return result;
}

CountingStreamBuffer::pos_type CountingStreamBuffer::seekpos(pos_type position, std::ios_base::openmode which)
{
    if (position != pos_type(off_type(0)))
        return pos_type(off_type(-1));
    pos_type result = m_source->pubseekpos(position, which);
    if (result != pos_type(off_type(-1)))
        ResetCounts();
    return result;
}
