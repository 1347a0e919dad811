/*
 * Supplies the ANSI-to-UTF-16 conversion that run_report::JsonString uses to turn ANSI text into a
 * JSON string.
 */
#include "common/json_text.h"

#include "platform/shell_link.h"
#include "run_report/result_file.h"

namespace common {

bool AnsiToUtf16(const std::string& text, std::wstring* wide) {
    return platform::AnsiToWide(text, text.size() + 1, wide);
}

std::string JsonString(const std::string& text) {
    return run_report::JsonString(text, AnsiToUtf16);
}

} // namespace common
