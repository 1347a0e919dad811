// The Windows programs' snprintf (platform/win32/entry/small_format.h), held to the host's own
// for every conversion, flag and modifier it takes, in buffers of every size.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32/entry/small_format.h"

namespace {

int Ours(char* out, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = platform::win32::FormatText(out, size, format, args);
    va_end(args);
    return length;
}

// The C library's snprintf and ours give the same length and leave the same bytes in a buffer
// of each size, from none (and no buffer) to one past the whole text.
template <typename... Args>
void ExpectAsTheLibrary(const char* format, Args... args) {
    const int length = std::snprintf(nullptr, 0, format, args...);
    ASSERT_GE(length, 0) << format;
    for (std::size_t size = 0; size <= static_cast<std::size_t>(length) + 1; ++size) {
        std::string theirs(length + 8, '#');
        std::string ours(length + 8, '#');
        const int theirLength =
            std::snprintf(size == 0 ? nullptr : &theirs[0], size, format, args...);
        const int ourLength = Ours(size == 0 ? nullptr : &ours[0], size, format, args...);
        EXPECT_EQ(ourLength, theirLength) << format << " in " << size << " bytes";
        EXPECT_EQ(ours, theirs) << format << " in " << size << " bytes";
    }
}

} // namespace

TEST(SmallFormat, WritesWhatTheProgramsFormatAsTheLibraryDoes) {
    // Every format the programs and their resources pass.
    ExpectAsTheLibrary("%02u:%02u:%02u.%03u [%lu] ", 9u, 5u, 59u, 7u, 4242ul);
    ExpectAsTheLibrary("%d.%02d.%02d", 6, 20, 0);
    ExpectAsTheLibrary("%lu.%lu.%lu.%lu", 6ul, 20ul, 0ul, 1234ul);
    ExpectAsTheLibrary("0x%llx", 0x80000002ull);
    ExpectAsTheLibrary("SOFTWARE\\%s\\%s", "Quillmark", "Pictorva 6");
    ExpectAsTheLibrary("\\PictorvaSetup.%lx.%u", 0xdeadbeeful, 77u);
    ExpectAsTheLibrary("\\u%04x", 0x1fu);
    ExpectAsTheLibrary("\\x%02x", 7);
    ExpectAsTheLibrary("%d instances of Pictorva are currently opened.", 12);
    ExpectAsTheLibrary("Pictorva v. %d.%02d.%02d.%02d is installed; this is %d.%02d.%02d.%02d .", 6,
                       20, 0, 0, 6, 10, 0, 5);
    ExpectAsTheLibrary("Pictorva ver. %d.%02d.%02d %s\nCopyright", 6, 20, 0, "Beta 3");
    ExpectAsTheLibrary("These files could not be installed:\n\n%s\nClose them.", "C:\\a\nC:\\b\n");
}

TEST(SmallFormat, IntegersTakeTheirFlagsWidthPrecisionAndSize) {
    for (int value : {0, 1, -1, 42, -42, 1000, INT_MAX, INT_MIN}) {
        ExpectAsTheLibrary("[%d|%i|%5d|%-5d|%05d|%+d|% d|%+05d|%-+6d]", value, value, value, value,
                           value, value, value, value, value);
        ExpectAsTheLibrary("[%.0d|%.3d|%8.3d|%-8.3d|%08.3d|%+.2d|%.12d]", value, value, value,
                           value, value, value, value);
    }
    for (unsigned value : {0u, 1u, 8u, 255u, 4096u, UINT_MAX}) {
        ExpectAsTheLibrary("[%u|%o|%x|%X|%#o|%#x|%#X|%08x|%-8X|%#10x|%#010x]", value, value, value,
                           value, value, value, value, value, value, value, value);
        ExpectAsTheLibrary("[%.0u|%.0o|%#.0o|%.0x|%#.0x|%#.5o|%#.5x|%.3x|%5.3u]", value, value,
                           value, value, value, value, value, value, value);
    }
    // Each size reads its own type, and hh and h cut the promoted value down.
    ExpectAsTheLibrary("%hhd %hhu %hd %hu %hhx", 300, 300, 70000, 70000, -1);
    ExpectAsTheLibrary("%ld %lu %lx %lo", LONG_MIN, ULONG_MAX, ULONG_MAX, 8ul);
    ExpectAsTheLibrary("%lld %llu %llx %llX", LLONG_MIN, ULLONG_MAX, 0x123456789abcdefull,
                       ULLONG_MAX);
    ExpectAsTheLibrary("%jd %ju %zu %zx %td", INTMAX_MIN, UINTMAX_MAX, static_cast<std::size_t>(77),
                       SIZE_MAX, static_cast<std::ptrdiff_t>(-5));
    // A width or precision from the arguments; a negative width means -, a negative
    // precision none.
    ExpectAsTheLibrary("[%*d|%*d|%.*d|%.*d|%*.*x]", 6, 42, -6, 42, 4, 7, -1, 7, 8, 3, 255u);
}

TEST(SmallFormat, CharactersAndStringsTakeTheirWidthAndPrecision) {
    ExpectAsTheLibrary("[%c|%3c|%-3c|%c]", 'A', 'b', 'c', '\xe9');
    ExpectAsTheLibrary("[%s|%.2s|%.0s|%10s|%-10s|%10.3s|%-10.3s|%.20s]", "Pictorva", "Pictorva",
                       "Pictorva", "Pictorva", "Pictorva", "Pictorva", "Pictorva", "Pictorva");
    ExpectAsTheLibrary("[%*s|%-*s|%.*s|%s]", 5, "ab", 5, "ab", 1, "ab", "");
    ExpectAsTheLibrary("100%% %s, %d%%", "sure", 3);
    ExpectAsTheLibrary("%s", "no conversion in the rest of this text");
}

TEST(SmallFormat, WritesAConversionItDoesNotMakeAsItStandsAndKeepsTheRestInPlace) {
    // The programs format no floating-point number nor pointer: such a conversion takes its
    // argument and leaves its text; the arguments after it are still read where they are.
    char text[64];
    int place = 0;
    EXPECT_EQ(Ours(text, sizeof text, "%.1f|%d|%Lg|%s|%p|%u|%lc|%ls|%c", 1.5, 7, 2.5L, "s",
                   static_cast<void*>(&place), 9u, 65, L"w", 'z'),
              27);
    EXPECT_STREQ(text, "%.1f|7|%Lg|s|%p|9|%lc|%ls|z");
    // A format that ends within a conversion ends with its text.
    EXPECT_EQ(Ours(text, sizeof text, "%d%%%-0", 5), 5);
    EXPECT_STREQ(text, "5%%-0");
}
