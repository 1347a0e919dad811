// The Windows programs' snprintf (small_format.h). Portable C++, with no call of Windows or of
// the C runtime: the host's tests hold it to the host's own vsnprintf.
#include "platform/win32/entry/small_format.h"

#include <climits>
#include <cstdint>
#include <type_traits>

namespace platform::win32 {
namespace {

// Where the text goes: as much of it as fits before the terminating zero, and its whole length.
class Output {
  public:
    Output(char* out, std::size_t size) : out_(out), size_(size) {}

    void Put(char c) {
        if (length_ + 1 < size_)
            out_[length_] = c;
        ++length_;
    }
    void Put(const char* text, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            Put(text[i]);
    }
    void Repeat(char c, std::size_t count) {
        for (; count > 0; --count)
            Put(c);
    }

    // Terminates the text and returns its length.
    int End() {
        if (size_ > 0)
            out_[length_ < size_ ? length_ : size_ - 1] = '\0';
        return length_ > INT_MAX ? -1 : static_cast<int>(length_);
    }

  private:
    char* out_;
    std::size_t size_;
    std::uint64_t length_ = 0;
};

// One conversion's flags, width and precision.
struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    std::size_t width = 0;
    int precision = -1; // none given
};

// The length modifier: the type the argument was passed as.
enum class Size { kInt, kChar, kShort, kLong, kLongLong, kIntMax, kSize, kPtrDiff, kLongDouble };

bool TakeFlag(Spec& spec, char c) {
    switch (c) {
    case '-':
        spec.left = true;
        return true;
    case '+':
        spec.plus = true;
        return true;
    case ' ':
        spec.space = true;
        return true;
    case '#':
        spec.alternate = true;
        return true;
    case '0':
        spec.zero = true;
        return true;
    default:
        return false;
    }
}

// A width or precision written in digits; one beyond INT_MAX counts as INT_MAX.
std::size_t TakeNumber(const char*& p) {
    std::size_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        number = number >= INT_MAX / 10 ? INT_MAX : number * 10 + (*p - '0');
    return number;
}

Size TakeSize(const char*& p) {
    switch (*p) {
    case 'h':
        ++p;
        if (*p != 'h')
            return Size::kShort;
        ++p;
        return Size::kChar;
    case 'l':
        ++p;
        if (*p != 'l')
            return Size::kLong;
        ++p;
        return Size::kLongLong;
    case 'j':
        ++p;
        return Size::kIntMax;
    case 'z':
        ++p;
        return Size::kSize;
    case 't':
        ++p;
        return Size::kPtrDiff;
    case 'L':
        ++p;
        return Size::kLongDouble;
    default:
        return Size::kInt;
    }
}

// A signed argument, converted to the type its modifier names as C99 has it (hh and h cut the
// promoted int down). L before an integer conversion reads long long, as the C runtimes do.
std::intmax_t TakeSigned(Size size, std::va_list& args) {
    switch (size) {
    case Size::kChar:
        return static_cast<signed char>(va_arg(args, int));
    case Size::kShort:
        return static_cast<short>(va_arg(args, int));
    case Size::kLong:
        return va_arg(args, long);
    case Size::kLongLong:
    case Size::kLongDouble:
        return va_arg(args, long long);
    case Size::kIntMax:
        return va_arg(args, std::intmax_t);
    case Size::kSize:
        return va_arg(args, std::make_signed_t<std::size_t>);
    case Size::kPtrDiff:
        return va_arg(args, std::ptrdiff_t);
    default:
        return va_arg(args, int);
    }
}

std::uintmax_t TakeUnsigned(Size size, std::va_list& args) {
    switch (size) {
    case Size::kChar:
        return static_cast<unsigned char>(va_arg(args, unsigned));
    case Size::kShort:
        return static_cast<unsigned short>(va_arg(args, unsigned));
    case Size::kLong:
        return va_arg(args, unsigned long);
    case Size::kLongLong:
    case Size::kLongDouble:
        return va_arg(args, unsigned long long);
    case Size::kIntMax:
        return va_arg(args, std::uintmax_t);
    case Size::kSize:
        return va_arg(args, std::size_t);
    case Size::kPtrDiff:
        return va_arg(args, std::make_unsigned_t<std::ptrdiff_t>);
    default:
        return va_arg(args, unsigned);
    }
}

// An integer: spaces to the width, the sign or 0x, zeros to the precision (or with the 0 flag to
// the width), the digits; with - the spaces come last.
void PutInteger(Output& out, const Spec& spec, std::uintmax_t magnitude, char sign, unsigned base,
                bool upper) {
    const char* const symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[sizeof(std::uintmax_t) * CHAR_BIT / 3 + 2]; // the least significant first
    std::size_t count = 0;
    const bool nonzero = magnitude != 0;
    // A zero with precision 0 has no digits.
    if (nonzero || spec.precision != 0) {
        do {
            digits[count++] = symbols[magnitude % base];
            magnitude /= base;
        } while (magnitude != 0);
    }
    // # before o: the first digit is a 0.
    if (spec.alternate && base == 8 && (count == 0 || digits[count - 1] != '0'))
        digits[count++] = '0';

    char prefix[2];
    std::size_t prefixLength = 0;
    if (sign != '\0') {
        prefix[prefixLength++] = sign;
    } else if (spec.alternate && base == 16 && nonzero) {
        prefix[prefixLength++] = '0';
        prefix[prefixLength++] = upper ? 'X' : 'x';
    }
    const std::size_t precision = spec.precision < 0 ? 0 : static_cast<std::size_t>(spec.precision);
    std::size_t zeros = precision > count ? precision - count : 0;
    std::size_t length = prefixLength + zeros + count;
    if (spec.zero && !spec.left && spec.precision < 0 && spec.width > length) {
        zeros += spec.width - length;
        length = spec.width;
    }
    const std::size_t pad = spec.width > length ? spec.width - length : 0;
    if (!spec.left)
        out.Repeat(' ', pad);
    out.Put(prefix, prefixLength);
    out.Repeat('0', zeros);
    while (count > 0)
        out.Put(digits[--count]);
    if (spec.left)
        out.Repeat(' ', pad);
}

// Characters, with spaces to the width before them (after them with -).
void PutText(Output& out, const Spec& spec, const char* text, std::size_t length) {
    const std::size_t pad = spec.width > length ? spec.width - length : 0;
    if (!spec.left)
        out.Repeat(' ', pad);
    out.Put(text, length);
    if (spec.left)
        out.Repeat(' ', pad);
}

} // namespace

int FormatText(char* out, std::size_t size, const char* format, std::va_list args) {
    Output text(out, size);
    // A copy that the helpers can take by reference on every target, whatever a va_list is.
    std::va_list rest;
    va_copy(rest, args);
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            text.Put(*p++);
            continue;
        }
        const char* const start = p++;
        Spec spec;
        while (TakeFlag(spec, *p))
            ++p;
        if (*p == '*') {
            ++p;
            const int width = va_arg(rest, int);
            spec.left = spec.left || width < 0;
            spec.width =
                width < 0 ? 0u - static_cast<unsigned>(width) : static_cast<unsigned>(width);
        } else {
            spec.width = TakeNumber(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                const int precision = va_arg(rest, int);
                spec.precision = precision < 0 ? -1 : precision;
            } else {
                spec.precision = static_cast<int>(TakeNumber(p));
            }
        }
        const Size argument = TakeSize(p);
        const char conversion = *p;
        if (conversion == '\0') { // the format ends within the conversion
            text.Put(start, static_cast<std::size_t>(p - start));
            break;
        }
        ++p;
        switch (conversion) {
        case 'd':
        case 'i': {
            const std::intmax_t value = TakeSigned(argument, rest);
            const std::uintmax_t magnitude = value < 0 ? 0 - static_cast<std::uintmax_t>(value)
                                                       : static_cast<std::uintmax_t>(value);
            const char sign = value < 0 ? '-' : spec.plus ? '+' : spec.space ? ' ' : '\0';
            PutInteger(text, spec, magnitude, sign, 10, false);
            break;
        }
        case 'u':
            PutInteger(text, spec, TakeUnsigned(argument, rest), '\0', 10, false);
            break;
        case 'o':
            PutInteger(text, spec, TakeUnsigned(argument, rest), '\0', 8, false);
            break;
        case 'x':
        case 'X':
            PutInteger(text, spec, TakeUnsigned(argument, rest), '\0', 16, conversion == 'X');
            break;
        case 'c':
            if (argument == Size::kLong) { // a wide character
                static_cast<void>(va_arg(rest, int));
                text.Put(start, static_cast<std::size_t>(p - start));
            } else {
                const char c = static_cast<char>(va_arg(rest, int));
                PutText(text, spec, &c, 1);
            }
            break;
        case 's':
            if (argument == Size::kLong) { // a wide string
                static_cast<void>(va_arg(rest, const wchar_t*));
                text.Put(start, static_cast<std::size_t>(p - start));
            } else {
                const char* string = va_arg(rest, const char*);
                if (string == nullptr)
                    string = "(null)";
                std::size_t length = 0;
                while ((spec.precision < 0 || length < static_cast<std::size_t>(spec.precision)) &&
                       string[length] != '\0')
                    ++length;
                PutText(text, spec, string, length);
            }
            break;
        case '%':
            text.Put('%');
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (argument == Size::kLongDouble)
                static_cast<void>(va_arg(rest, long double));
            else
                static_cast<void>(va_arg(rest, double));
            text.Put(start, static_cast<std::size_t>(p - start));
            break;
        case 'p':
        case 'n':
            static_cast<void>(va_arg(rest, void*));
            text.Put(start, static_cast<std::size_t>(p - start));
            break;
        default: // no conversion C99 knows: nothing taken
            text.Put(start, static_cast<std::size_t>(p - start));
            break;
        }
    }
    va_end(rest);
    return text.End();
}

} // namespace platform::win32
