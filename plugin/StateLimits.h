#pragma once

#include <cstddef>
#include <cstring>

namespace velvet
{
/** How deep a state document may nest its elements. The product's own
    documents are two levels deep (the root and its PARAM elements). */
inline constexpr int maxStateNesting = 32;

/** The largest state blob restored, in bytes. The product's own are under
    2 kB; parsing a hostile document of many megabytes would stall the thread
    that restores it for seconds. */
inline constexpr int maxStateBytes = 1 << 20;

/** True when the XML text nests elements no deeper than `limit`. JUCE's XML
    parser (and the trees built from its result) recurse once per level, so a
    hostile document nested a few hundred thousand levels deep would exhaust
    the stack before any check could refuse it; call this first. Comments,
    CDATA sections, processing instructions and quoted attribute values are
    skipped; anything the scan cannot follow counts as deeper, never
    shallower. Any thread; no allocation. */
inline bool xmlNestingWithin (const char* text, std::size_t size, int limit) noexcept
{
    const char* const end = text + size;
    auto startsWith = [end] (const char* p, const char* s) {
        const auto n = std::strlen (s);
        return (std::size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
    };
    auto skipPast = [end] (const char* p, const char* s) {
        const auto n = std::strlen (s);
        for (; (std::size_t) (end - p) >= n; ++p)
            if (std::memcmp (p, s, n) == 0)
                return p + n;
        return end;
    };

    int depth = 0;
    for (const char* p = text; p < end;)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, "<!--"))       { p = skipPast (p + 4, "-->"); continue; }
        if (startsWith (p, "<![CDATA["))  { p = skipPast (p + 9, "]]>"); continue; }
        if (startsWith (p, "<?"))         { p = skipPast (p + 2, "?>"); continue; }
        if (startsWith (p, "<!"))         { p = skipPast (p + 2, ">"); continue; }

        if (startsWith (p, "</"))
        {
            depth = depth > 0 ? depth - 1 : 0;
            p = skipPast (p + 2, ">");
            continue;
        }

        if (++depth > limit)
            return false;

        // The rest of the start tag, quoted attribute values included.
        char quote = 0;
        for (++p; p < end; ++p)
        {
            if (quote != 0)
            {
                if (*p == quote)
                    quote = 0;
            }
            else if (*p == '"' || *p == '\'')
                quote = *p;
            else if (*p == '>')
            {
                if (p[-1] == '/')
                    --depth;
                ++p;
                break;
            }
        }
    }
    return true;
}
} // namespace velvet
