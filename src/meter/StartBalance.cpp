#include "meter/StartBalance.h"

namespace StartBalance {

std::optional<Verdict> decide(const Sources &s)
{
    if (s.pending) {
        // kalvine.ini still holds what it held when the exit failed to write
        // it, or holds nothing: the exit's record is the later word. A file
        // changed since (by hand, or restored) is later when written after it.
        const bool fileUnchanged = s.file && *s.file == s.pending->fileBalanceThen;
        if (!s.file || fileUnchanged || s.fileWritten < s.pending->written)
            return Verdict{Source::Pending, s.pending->balance};
        return Verdict{Source::File, *s.file};
    }
    if (s.newestRow && s.newestRow->ended.isValid()
        && (!s.file || (*s.file != s.newestRow->balance && s.fileWritten < s.newestRow->ended)))
        return Verdict{Source::History, s.newestRow->balance};
    if (s.file)
        return Verdict{Source::File, *s.file};
    return std::nullopt;
}

} // namespace StartBalance
